// The file dialog's filters: each shown once, as the station writes it, and still filtering.
#include "platform/widgets/CommonDialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
struct FilterCase {
    const char* filter;
    QStringList shown;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.filter; }

const FilterCase kFilters[] = {
    {"Schedule Files(*.txt)|*.txt", {"Schedule Files(*.txt)"}},
    {"Exported Alarm Files (*.csv)|*.csv", {"Exported Alarm Files (*.csv)"}},
    {"Data (*.csv *.txt)|*.csv;*.txt", {"Data (*.csv *.txt)"}},
    // The brackets name other patterns, in a form the dialog does not read, or none at all: the
    // patterns are added.
    {"Data(*.csv;*.txt)|*.csv;*.txt", {"Data(*.csv;*.txt) (*.csv *.txt)"}},
    {"Data(*.csv)|*.csv;*.txt", {"Data(*.csv) (*.csv *.txt)"}},
    {"Text (tab delimited)|*.txt", {"Text (tab delimited) (*.txt)"}},
    {"All Files|*.*", {"All Files (*.*)"}},
    {"Trend Views(*.trv)|*.trv|Tune Files(*.tun)|*.tun", {"Trend Views(*.trv)", "Tune Files(*.tun)"}},
    {"", {}},
};

class CommonDialogFilterTest : public ::testing::TestWithParam<FilterCase> {};

// The dialog itself, opened by the station's call: the filter list it shows and the files it lists.
TEST_P(CommonDialogFilterTest, ShownOnceAndFiltering) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(CommonDialog::nameFilters(QString::fromLatin1(c.filter)), c.shown);

    QTemporaryDir dir;
    for (const char* name : {"a.txt", "b.csv", "c.trv", "d.tun", "e.dat"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList combo, listed;
    QTimer::singleShot(0, [&] {
        QPointer<QFileDialog> d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        if (auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i) combo << types->itemText(i);
        auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        if (view && QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 5000))
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
        d->reject();
    });
    CommonDialog dlg;
    dlg.filter = QString::fromLatin1(c.filter);
    dlg.initDir = dir.path();
    dlg.dialogTitle = QStringLiteral("Open");
    EXPECT_FALSE(dlg.showOpen());
    if (!c.shown.isEmpty()) {
        EXPECT_EQ(combo, c.shown);
        // The first filter's patterns hold.
        const QString patterns = QString::fromLatin1(c.filter).section(QLatin1Char('|'), 1, 1);
        const QStringList want = QDir(dir.path()).entryList(patterns.split(QLatin1Char(';')), QDir::Files, QDir::Name);
        listed.sort();
        EXPECT_EQ(listed, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, CommonDialogFilterTest, ::testing::ValuesIn(kFilters));
}  // namespace
