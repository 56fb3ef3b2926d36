/*
 * Builds the window in code and ties its widgets to the HardwareConfig object it holds. Edits go
 * from the widgets into config; config answers with signals that refresh the port box, the info
 * text and, through showEditors, the loop editors. Refreshes must not count as edits, so number
 * boxes are set with their signals blocked and name boxes report typing alone. The constructor
 * makes every connection before load opens a folder, so signals sent while opening reach the
 * widgets. load then fits the window to the device table.
 */
#include "configurator/frmHardwareConfig.h"

#include "configurator/GridDelegate.h"
#include "configurator/NameRules.h"
#include "platform/widgets/BoxNote.h"
#include "platform/widgets/GridCorner.h"
#include "platform/widgets/StepGuard.h"
#include "platform/widgets/Twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
QFont tahoma(double points, bool bold = false) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLabel* blueLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(tahoma(9.75, true));
    l->setStyleSheet(QStringLiteral("color: blue"));
    // Plain text, so that characters which look like markup are shown as they stand.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit* nameBox(int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    // The box as parent owns the validator, and it is also the widget beside which the validator
    // shows its note on a refused character.
    e->setValidator(new names::NameValidator(e));
    return e;
}

QDoubleSpinBox* limitBox(QWidget* parent) {
    auto* b = new QDoubleSpinBox(parent);
    // The C locale keeps the point as decimal sign whatever the system's settings.
    b->setLocale(QLocale::c());
    // Starting values only: showEditors sets decimals and range anew from config.editors.
    b->setDecimals(0);
    b->setRange(-32767, 32767);
    b->setMinimumWidth(twips::toPx(915));
    // A value counts once it is entered (Enter, Tab, leaving the box), not digit by digit: the
    // two limits are checked against each other only then.
    b->setKeyboardTracking(false);
    stepguard::guard(b);
    return b;
}
}  // namespace

frmHardwareConfig::frmHardwareConfig(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Kestova Configurator"));
    setFont(tahoma(8.25));

    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuSave = mnuFile->addAction(QStringLiteral("&Save"));
    mnuRestore = mnuFile->addAction(QStringLiteral("&Restore"));
    mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("&Exit"));
    connect(mnuSave, &QAction::triggered, this, [this] { config.save(); });
    // config is told the tab by its title, here and in tabShown, so changing a title also changes
    // what both calls receive.
    connect(mnuRestore, &QAction::triggered, this, [this] { config.restore(setupTab->tabText(setupTab->currentIndex())); });
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    infoLab = blueLabel(config.infoText, central);
    top->addWidget(infoLab, 1);
    top->addWidget(blueLabel(QStringLiteral("Select Comm Port For Runtime:"), central));
    CommSelect = new QComboBox(central);
    // Entries count from 0 and their texts from 1: "Comm 5" is entry 4, which the settings file
    // holds as COM:=4.
    for (int i = 1; i <= ModservFile::kPorts; ++i) CommSelect->addItem(QStringLiteral("Comm %1").arg(i));
    CommSelect->setPlaceholderText(QStringLiteral("Combo1"));
    // With no entry selected the box shows its placeholder text.
    CommSelect->setCurrentIndex(-1);
    CommSelect->setMinimumWidth(twips::toPx(1740));
    stepguard::guard(CommSelect);
    top->addWidget(CommSelect);
    v->addLayout(top);

    setupTab = new QTabWidget(central);
    mainGrid = gridView(config.mainGrid, 90);
    setupTab->addTab(mainGrid, QStringLiteral("Main"));
    setupTab->addTab(buildLoopTab(), QStringLiteral("Loop Setup"));
    eventGrid = gridView(config.eventGrid, 16 * 6);
    setupTab->addTab(eventGrid, QStringLiteral("Event Tags"));
    diGrid = gridView(config.diGrid, 150);
    setupTab->addTab(diGrid, QStringLiteral("DI Tags"));
    doGrid = gridView(config.doGrid, 150);
    setupTab->addTab(doGrid, QStringLiteral("DO Tags"));
    almGrid = gridView(config.almGrid, 150);
    setupTab->addTab(almGrid, QStringLiteral("Alarm Tags"));

    auto* screenTab = new QWidget;
    auto* sl = new QHBoxLayout(screenTab);
    auto* label1 = new QLabel(QStringLiteral("Select screen and menu items to be visible or hidden during runtime operation. "
                                             "Uncheck item to hide, check item to show."),
                              screenTab);
    label1->setFont(tahoma(15.75, true));
    label1->setAlignment(Qt::AlignCenter);
    label1->setWordWrap(true);
    label1->setFixedWidth(twips::toPx(2940));
    sl->addWidget(label1);
    // A one-column list with its head and a check box per item.
    screenList = new QTreeView(screenTab);
    screenList->setRootIsDecorated(false);
    screenList->setModel(&config.screenList);
    screenList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sl->addWidget(screenList, 1);
    setupTab->addTab(screenTab, QStringLiteral("Screen Config"));
    v->addWidget(setupTab, 1);
    setCentralWidget(central);

    // Connected after the tabs are in, because adding the first tab already changes the current
    // index and would report a tab nobody chose.
    connect(setupTab, &QTabWidget::currentChanged, this, [this](int i) { config.tabShown(setupTab->tabText(i)); });
    // activated comes from a choice by the user alone, so an index set by config does not return
    // as a new choice.
    connect(CommSelect, &QComboBox::activated, &config, &HardwareConfig::commSelect);
    connect(&config, &HardwareConfig::commIndexChanged, this, [this](int i) {
        const QSignalBlocker b(CommSelect);
        CommSelect->setCurrentIndex(i);
    });
    connect(&config, &HardwareConfig::infoChanged, infoLab, &QLabel::setText);
    connect(&config, &HardwareConfig::editorsChanged, this, &frmHardwareConfig::showEditors);
    // pvTagTxt is also the context of the connection, so this line must come after buildLoopTab,
    // which creates it.
    connect(&config, &HardwareConfig::focusPvName, pvTagTxt, [this] { pvTagTxt->setFocus(); });

    // The smallest size at which every tab's controls fit.
    setMinimumSize(twips::toPx(10950), twips::toPx(6255));
    resize(minimumSize());
}

QTableView* frmHardwareConfig::gridView(ConfigGrid& model, int columnWidth) {
    // Made without a parent: the tab widget or layout it is added to takes it over.
    auto* view = new QTableView;
    view->setModel(&model);
    // A view does not own its delegate, so the view is passed as parent to have it deleted along
    // with it.
    view->setItemDelegate(new GridDelegate(view));
    view->horizontalHeader()->setDefaultSectionSize(columnWidth);
    view->verticalHeader()->setDefaultSectionSize(22);
    gridcorner::setText(view, QStringLiteral("Add#"));
    view->setTabKeyNavigation(true);
    // CurrentChanged opens the editor as soon as a cell becomes current, so Tab moves from one
    // open cell to the next.
    view->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    return view;
}

// Runs once, from the constructor, and creates the editor boxes that showEditors and eventFilter
// use. The loop grid only shows and selects; its values are edited in the boxes above it.
QWidget* frmHardwareConfig::buildLoopTab() {
    auto* tab = new QWidget;
    auto* v = new QVBoxLayout(tab);
    auto* g = new QGridLayout;
    pvTagTxt = nameBox(20, tab);
    spTagTxt = nameBox(22, tab);
    outTagTxt = nameBox(22, tab);
    decPosX1 = new QSpinBox(tab);
    decPosX1->setRange(0, 3);
    stepguard::guard(decPosX1);
    spLowerX1 = limitBox(tab);
    spUpperX1 = limitBox(tab);
    lowerLab = new QLabel(config.editors.lowerLabel, tab);
    upperLab = new QLabel(config.editors.upperLabel, tab);
    lowerLab->setAlignment(Qt::AlignCenter);
    upperLab->setAlignment(Qt::AlignCenter);
    spLab = new QLabel(QStringLiteral("SP Name"), tab);
    outLab = new QLabel(QStringLiteral("%Out Name"), tab);
    g->addWidget(new QLabel(QStringLiteral("PV Name"), tab), 0, 0);
    g->addWidget(pvTagTxt, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Decimal Pos:"), tab), 0, 2);
    g->addWidget(decPosX1, 0, 3);
    g->addWidget(lowerLab, 0, 4);
    g->addWidget(spLowerX1, 0, 5);
    g->addWidget(upperLab, 0, 6);
    g->addWidget(spUpperX1, 0, 7);
    g->addWidget(spLab, 1, 0);
    g->addWidget(spTagTxt, 1, 1);
    g->addWidget(outLab, 1, 2);
    g->addWidget(outTagTxt, 1, 3, 1, 3);
    v->addLayout(g);
    loopGrid = gridView(config.loopGrid, 110);
    // Replaces the triggers gridView has set, so a click selects a loop and opens no editor in the
    // cell.
    loopGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(loopGrid, 1);

    // textEdited is not sent by setText, so showEditors can fill the name boxes without writing
    // back into config.editors.
    connect(pvTagTxt, &QLineEdit::textEdited, this, [this](const QString& t) { config.editors.pv = t; });
    connect(spTagTxt, &QLineEdit::textEdited, this, [this](const QString& t) { config.editors.sp = t; });
    connect(outTagTxt, &QLineEdit::textEdited, this, [this](const QString& t) { config.editors.out = t; });
    connect(decPosX1, &QSpinBox::valueChanged, &config, &HardwareConfig::setDecPos);
    // A limit that would pass the other is refused: the box shows what it held, with a note.
    for (const bool low : {true, false}) {
        QDoubleSpinBox* box = low ? spLowerX1 : spUpperX1;
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box, low](double v) {
            // config has the last word: it returns true when it takes the limit, and otherwise
            // config.editors still holds the value to put back.
            if (low ? config.setLowLimit(v) : config.setHighLimit(v)) return;
            // Without the blocker setValue would call this handler again from within itself.
            const QSignalBlocker b(box);
            box->setValue(low ? config.editors.low : config.editors.high);
            boxnote::show(box, config.limitRefusal(low));
        });
    }
    // selectLoopCell takes column before row, both counted from 1, with 0 for a head. A click on
    // model column 2, row 0 passes (3, 1); the head of the first row passes (0, 1).
    connect(loopGrid, &QTableView::clicked, this, [this](const QModelIndex& i) { config.selectLoopCell(i.column() + 1, i.row() + 1); });
    connect(loopGrid->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int r) { config.selectLoopCell(0, r + 1); });
    connect(loopGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { config.selectLoopCell(c + 1, 0); });
    // The corner selects loop 1 of address 1 rather than the whole grid.
    if (auto* corner = loopGrid->findChild<QAbstractButton*>()) {
        // Drops Qt's own select-all link. It must come before the new connection, which it would
        // otherwise remove as well.
        corner->disconnect();
        connect(corner, &QAbstractButton::clicked, this, [this] { config.selectLoopCell(0, 0); });
    }
    // These six boxes send their key presses through eventFilter, which moves the focus among
    // them.
    for (QWidget* w : std::initializer_list<QWidget*>{pvTagTxt, spTagTxt, outTagTxt, decPosX1, spLowerX1, spUpperX1})
        w->installEventFilter(this);
    return tab;
}

// Copies config.editors into the boxes, whatever they showed before. It runs on each
// editorsChanged.
void frmHardwareConfig::showEditors() {
    const LoopEditors& e = config.editors;
    // valueChanged is sent for values set in code too; unblocked, filling one box would call
    // config while the others still show the old loop.
    const QSignalBlocker b1(decPosX1), b2(spLowerX1), b3(spUpperX1);
    pvTagTxt->setText(e.pv);
    spTagTxt->setText(e.sp);
    outTagTxt->setText(e.out);
    decPosX1->setValue(e.decPos);
    for (QDoubleSpinBox* box : {spLowerX1, spUpperX1}) {
        // Decimals and range go before the values, because the box rounds and clips what it is
        // given: 12.5 set at 0 decimals would lose its fraction.
        box->setDecimals(e.limitDecimals);
        box->setRange(e.limitMin, e.limitMax);
    }
    spLowerX1->setValue(e.low);
    spUpperX1->setValue(e.high);
    lowerLab->setText(e.lowerLabel);
    upperLab->setText(e.upperLabel);
    // Boxes hide together with their labels, and eventFilter reads that visibility to choose the
    // next box.
    for (QWidget* w : std::initializer_list<QWidget*>{spLab, spTagTxt, outLab, outTagTxt}) w->setVisible(e.loopShown);
    for (QWidget* w : std::initializer_list<QWidget*>{lowerLab, spLowerX1, upperLab, spUpperX1}) w->setVisible(e.limitsShown);
}

// Handles Enter in the six boxes and Tab in the number boxes; other events go on to the base
// class. Returning true keeps the key from the box itself.
bool frmHardwareConfig::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QMainWindow::eventFilter(o, e);
    const int key = static_cast<QKeyEvent*>(e)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Tab in a name box keeps Qt's usual order. Shift+Tab arrives as Key_Backtab, so it passes
    // through from the number boxes too.
    const bool numberBox = o == decPosX1 || o == spLowerX1 || o == spUpperX1;
    if (!enter && !(numberBox && key == Qt::Key_Tab)) return QMainWindow::eventFilter(o, e);
    // Enter walks PV name, decimals, limits, SP name, %Out name and back to the PV name.
    QWidget* next = nullptr;
    // Hidden boxes are stepped over: with the limits hidden, Enter in decPosX1 leads straight to
    // pvTagTxt. The cast there gives both branches one pointer type.
    if (o == pvTagTxt) next = decPosX1;
    else if (o == decPosX1) next = spLowerX1->isVisible() ? static_cast<QWidget*>(spLowerX1) : pvTagTxt;
    else if (o == spLowerX1) next = spUpperX1;
    else if (o == spUpperX1) next = spTagTxt->isVisible() ? spTagTxt : nullptr;
    else if (o == spTagTxt) next = outTagTxt;
    else if (o == outTagTxt) next = pvTagTxt;
    // Leaving a number box enters its typed value, so the check of a limit runs at this point.
    if (next) next->setFocus();
    return true;
}

// Call it with the window already shown, as main does: the widths measured below are real only
// once the layout has run.
void frmHardwareConfig::load(const QString& folder) {
    // The first tab must be in front, since a tab page is laid out only while it is current and
    // mainGrid is measured here.
    setupTab->setCurrentIndex(0);
    // The columns are fitted after this call because their widths depend on the texts it reads.
    config.open(folder);
    // Heads such as "Max Process Alarms" and the longest type name shown whole.
    mainGrid->resizeColumnsToContents();
    // The window opens wide enough for all the device table's columns, as far as the screen
    // allows; made narrower, the table scrolls sideways.
    const int tableWidth = 2 * mainGrid->frameWidth() + mainGrid->verticalHeader()->width() +
                           mainGrid->horizontalHeader()->length() + mainGrid->verticalScrollBar()->sizeHint().width();
    // The shortfall is added to the window's width, which keeps the margins around the grid: a
    // table of 900 in a grid of 700 widens a window of 730 to 930. A grid wide enough already
    // leaves the size alone.
    if (const int missing = tableWidth - mainGrid->width(); missing > 0) {
        const QScreen* s = screen();
        resize(s ? std::min(width() + missing, s->availableGeometry().width()) : width() + missing, height());
    }
    // Centred on the screen.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

// The Exit item calls close, so it passes through this question just as the caption's close button
// does.
void frmHardwareConfig::closeEvent(QCloseEvent* e) {
    if (config.confirmClose()) e->accept();
    else e->ignore();
}
