#include "ViewerFixture.h"
#include "support/CornerHeading.h"

#include "logging/dataFileModel.h"
#include "logging/gridPrint.h"
#include "platform/widgets/CommonDialog.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

namespace {
// A data file as the logger writes it: header, then rows of `tags` values, each field followed by ",".
QByteArray generated(int tags, int rows) {
    QByteArray t = "Date,Time,Operator Message,Batch Number,Lot Number,";
    for (int k = 0; k < tags; ++k) t += "Tag " + QByteArray::number(k + 1) + ',';
    t += "\r\n";
    for (int r = 0; r < rows; ++r) {
        t += "3/7/2024," + QByteArray::number(9 + r / 3600) + ':' + QByteArray::number(r / 60 % 60) + ':' +
             QByteArray::number(r % 60) + ',' + (r % 7 == 0 ? "Door opened" : ".") + ",B1,L" + QByteArray::number(r) + ',';
        for (int k = 0; k < tags; ++k) t += QByteArray::number(r * 0.5 + k) + ',';
        t += "\r\n";
    }
    return t;
}
}  // namespace

class DataViewerTest : public ViewerTest {
protected:
    QString writeData(const QString& name, const QByteArray& text) {
        const QString path = logFolder + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    void selectBlock(int firstRow, int lastRow, int firstCol, int lastCol) {
        QAbstractItemModel* m = viewer->dataGrid()->model();
        viewer->dataGrid()->selectionModel()->select(QItemSelection(m->index(firstRow, firstCol), m->index(lastRow, lastCol)),
                                                     QItemSelectionModel::ClearAndSelect);
    }
};

// Row and column counts of the caption against wc -l and the header's field count.
TEST_F(DataViewerTest, CaptionCountsMatchIndependentCounts) {
    struct {
        int tags, rows;
    } cases[] = {{3, 0}, {3, 5}, {20, 1000}, {256, 40}};
    for (const auto& c : cases) {
        const QString file = writeData(QStringLiteral("gen.csv"), generated(c.tags, c.rows));
        services->fileIo->currentHistFileName = file;
        ASSERT_TRUE(viewer->loadHistGrid());
        const int lines = run(QStringLiteral("wc"), {QStringLiteral("-l"), file}).section(QLatin1Char(' '), 0, 0).toInt();
        const int fields = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("head -1 '%1' | tr -d '\\r' | awk -F, '{print NF-1}'").arg(file)}).trimmed().toInt();
        EXPECT_EQ(viewer->dataCaption(), QStringLiteral("Data: %1 Row(s) of data. %2 Col(s) of data.").arg(lines - 1).arg(fields - 5))
            << c.tags << " " << c.rows;
        EXPECT_EQ(viewer->dataModel().tagCount(), c.tags);
    }
}

// Both grids head their date column in the corner above the row heads, from the file's own
// heading line; an emptied viewer shows none.
TEST_F(DataViewerTest, DateHeadsTheRowHeadsOfBothGrids) {
    viewer->show();
    open(finishedLog());
    EXPECT_EQ(cornerHeading(viewer->dataGrid()), QStringLiteral("Date"));
    EXPECT_EQ(cornerHeading(viewer->signatureGrid()), QStringLiteral("Date"));
    viewer->clearViewer();
    EXPECT_EQ(cornerHeading(viewer->dataGrid()), QString());
    EXPECT_EQ(cornerHeading(viewer->signatureGrid()), QString());
}

TEST_F(DataViewerTest, CellsSitWhereTheGridPutsThem) {
    const QString file = finishedLog();
    open(file);
    const DataFileModel& m = viewer->dataModel();
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.columnCount(), 6);  // time, message, batch, lot, PV1, SP1
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Time"));
    EXPECT_EQ(m.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("SP1"));
    EXPECT_EQ(m.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), clockx::dateText(now.date()));
    EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("Door opened"));
    EXPECT_EQ(m.data(m.index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("B1"));
    EXPECT_EQ(m.data(m.index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("12.5"));
    EXPECT_EQ(viewer->statusText(), QStringLiteral("Current File is ") + file);
    // Fixed row heights: the view never sizes rows to their contents.
    EXPECT_EQ(viewer->dataGrid()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
}

// The export read back by Python's csv equals the grid cell for cell, and replaces a file only whole.
TEST_F(DataViewerTest, ExportReadBackByPythonEqualsTheGrid) {
    const QString file = writeData(QStringLiteral("Oven 3_x.csv"), generated(4, 30));
    services->fileIo->currentHistFileName = file;
    ASSERT_TRUE(viewer->loadHistGrid());
    const QString out = dir->path() + QStringLiteral("/Export Data/out.csv");
    QDir().mkpath(dir->path() + QStringLiteral("/Export Data"));
    CommonDialog::setHandler([&](const CommonDialog& d, bool save) -> std::optional<QString> {
        EXPECT_TRUE(save);
        EXPECT_EQ(d.dialogTitle, QStringLiteral("Export data file as?"));
        return out;
    });
    viewer->exportHistoryFile();
    CommonDialog::setHandler({});
    const QString json = run(QStringLiteral("python3"), {QStringLiteral("-c"),
        QStringLiteral("import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='latin-1')))))"), out});
    const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
    const DataFileModel& m = viewer->dataModel();
    ASSERT_EQ(rows.size(), m.rowCount() + 1);
    for (int r = 0; r <= m.rowCount(); ++r) {
        QStringList got;
        for (const auto& v : rows[r].toArray()) got.append(v.toString());
        EXPECT_EQ(got, m.gridRow(r)) << r;
    }
    // An export that cannot be written is reported, not taken as done.
    EXPECT_TRUE(exportGrid(m, dir->path() + QStringLiteral("/nowhere/out.csv")).has_value());
    EXPECT_TRUE(exportGrid(m, dir->path()).has_value());
}

// A block of exactly two rows prints the whole sheet; three rows print only the block.
TEST_F(DataViewerTest, PrintTwoRowsGivesTheSheetThreeRowsTheBlock) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
    const QString file = writeData(QStringLiteral("print.csv"), generated(3, 8));
    services->fileIo->currentHistFileName = file;
    ASSERT_TRUE(viewer->loadHistGrid());
    const QString pdf = dir->path() + QStringLiteral("/print.pdf");
    gridprint::setPdfOutput(pdf);
    struct {
        int first, last;
        QStringList in, out;
    } cases[] = {
        {2, 3, {QStringLiteral("L0"), QStringLiteral("L2"), QStringLiteral("L7")}, {}},
        {2, 4, {QStringLiteral("L2"), QStringLiteral("L3"), QStringLiteral("L4")}, {QStringLiteral("L0"), QStringLiteral("L1"), QStringLiteral("L5"), QStringLiteral("L7")}},
    };
    for (const auto& c : cases) {
        selectBlock(c.first, c.last, 0, 6);
        QFile::remove(pdf);
        viewer->printHistoryGrid();
        QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        text.replace(QChar(0xFB01), QStringLiteral("fi"));  // the "fi" ligature
        EXPECT_TRUE(text.contains(QStringLiteral("Grid printout for fileName ") + file)) << text.toStdString();
        for (const QString& s : c.in) EXPECT_TRUE(text.contains(s + QLatin1Char(' ')) || text.contains(s + QLatin1Char('\n'))) << s.toStdString() << text.toStdString();
        for (const QString& s : c.out) EXPECT_FALSE(text.contains(s + QLatin1Char(' ')) || text.contains(s + QLatin1Char('\n'))) << s.toStdString() << text.toStdString();
    }
    gridprint::setPdfOutput(QString());
}

TEST_F(DataViewerTest, OpenCancelledOrRefused) {
    const QString first = writeData(QStringLiteral("a.csv"), generated(3, 4));
    const QString second = writeData(QStringLiteral("b.csv"), generated(5, 2));
    // Data files written here have no signature files: give them the logger's.
    const QString logged = finishedLog();
    std::optional<QString> answer = logged;
    CommonDialog::setHandler([&](const CommonDialog& d, bool) {
        EXPECT_EQ(d.dialogTitle, QStringLiteral("Open Log file (.csv)"));
        return answer;
    });
    viewer->openFile();
    EXPECT_EQ(services->fileIo->currentHistFileName, logged);
    EXPECT_EQ(viewer->signatureGrid()->rowCount(), 1);
    EXPECT_FALSE(viewer->loadInProgress);

    // Right 53 refused: the open file stays and is loaded again.
    services->security->setSuperArray(53, false);
    answer = second;
    viewer->openFile();
    EXPECT_EQ(services->fileIo->currentHistFileName, logged);
    EXPECT_EQ(viewer->dataModel().rowCount(), 3);
    EXPECT_FALSE(viewer->loadInProgress);

    // Cancel: the viewer is emptied.
    answer = std::nullopt;
    viewer->openFile();
    EXPECT_TRUE(services->fileIo->currentHistFileName.isEmpty());
    EXPECT_EQ(viewer->dataModel().rowCount(), 0);
    EXPECT_EQ(viewer->dataCaption(), QStringLiteral("Data: "));
    EXPECT_FALSE(viewer->loadInProgress);
    CommonDialog::setHandler({});
    Q_UNUSED(first);
}

// A data file cut short by another program, opened with the Open button while its signature
// file stays: the caption never counts fewer than no tag columns.
TEST_F(DataViewerTest, OpenedFileWithoutTagColumnsCountsNone) {
    viewer->show();
    const QString logged = finishedLog();
    const QByteArray whole = [&] {
        QFile f(logged);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    CommonDialog::setHandler([&](const CommonDialog&, bool) { return std::optional<QString>(logged); });
    const struct {
        QByteArray text;
        const char* caption;
    } cases[] = {
        {QByteArray(), "Data: 0 Row(s) of data. 0 Col(s) of data."},
        {"Date,Time\r\n", "Data: 0 Row(s) of data. 0 Col(s) of data."},
        {"Date,Time,Operator Message\r\n3/7/2024,9:5:12,.\r\n", "Data: 1 Row(s) of data. 0 Col(s) of data."},
        {whole, "Data: 3 Row(s) of data. 2 Col(s) of data."},
    };
    for (const auto& c : cases) {
        QFile f(logged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        QTest::mouseClick(viewer->toolbarButton(1), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(viewer->dataCaption().toStdString(), c.caption) << c.text.left(40).toStdString();
        EXPECT_EQ(viewer->signatureGrid()->rowCount(), 1);
    }
    CommonDialog::setHandler({});
    EXPECT_TRUE(boxes.isEmpty()) << lastBox().toStdString();
}

// Open's real dialog starts where the station writes its data files, so a log just written is
// there to choose, not in a folder of the project that no log goes to.
TEST_F(DataViewerTest, OpenStartsWhereTheStationWritesItsDataFiles) {
    const QString dataFolder = dir->path() + QStringLiteral("/user data/Log Files/");
    log().setDefaultLogFolder(dataFolder);
    const QString logged = finishedLog();
    ASSERT_TRUE(logged.startsWith(dataFolder));
    EXPECT_NE(QDir(dataFolder).absolutePath(), QDir(projectPath(QStringLiteral("Log Files"))).absolutePath());
    viewer->show();
    QString opened;
    bool listed = false;
    int ticksSince = 0;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (!opened.isEmpty()) {
            // Still open long after the name was typed: the file was not there to choose.
            if (++ticksSince > 20) modal->close();
            return;
        }
        auto* fd = qobject_cast<QFileDialog*>(modal);
        if (!fd) return;
        opened = fd->directory().absolutePath();
        listed = fd->directory().entryList(QDir::Files).contains(QFileInfo(logged).fileName());
        // The user types the file's name and presses Enter.
        QTimer::singleShot(0, fd, [fd, name = QFileInfo(logged).fileName()] {
            auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit) return;
            edit->selectAll();
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    });
    watch.start();
    QTest::mouseClick(viewer->toolbarButton(1), Qt::LeftButton);
    EXPECT_EQ(opened.toStdString(), QDir(dataFolder).absolutePath().toStdString());
    EXPECT_TRUE(listed);
    EXPECT_EQ(services->fileIo->currentHistFileName, logged);
    EXPECT_EQ(viewer->dataModel().rowCount(), 3);
}
