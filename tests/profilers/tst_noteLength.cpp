// A profile note longer than its 300 characters is cut before the character that crosses the
// limit, never inside it: no half character reaches the notes file as "?".
#include "ProfilerFixture.h"

#include "profilers/ProfileNotes.h"

#include <QDir>
#include <QTableWidget>

TEST_F(ProfilerWindowTest, ALongNoteIsCutOnACharacterBoundary) {
    tWin = openTseriesProfiler(link);
    ASSERT_TRUE(tWin);
    const QString a = QString(298, QLatin1Char('a'));
    const QString smile = QStringLiteral("\U0001F600");  // two UTF-16 units
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");  // one character of four units
    const QString eAcute = QStringLiteral("e\u0301");  // e and a combining accent
    const struct {
        QString typed, kept;
    } cases[] = {
        {a + QStringLiteral("aa"), a + QStringLiteral("aa")},                  // 300: whole
        {a + QStringLiteral("aab"), a + QStringLiteral("aa")},                 // 301
        {a + smile, a + smile},                                                // 300 with the pair at its end
        {a + QStringLiteral("a") + smile, a + QStringLiteral("a")},            // the pair across the limit
        {a + QStringLiteral("a") + smile + QStringLiteral("x"), a + QStringLiteral("a")},
        {a + eAcute + QStringLiteral("x"), a + eAcute},
        {a + QStringLiteral("a") + eAcute, a + QStringLiteral("a")},
        {a + flag, a},
        {a.left(297) + flag, a.left(297)},
        {QString(400, QChar(0x00E9)), QString(300, QChar(0x00E9))},
    };
    tWin->createNote();
    QTableWidgetItem* note = tWin->ProfNotesGrid->item(0, 0);
    if (!note) {
        note = new QTableWidgetItem;
        tWin->ProfNotesGrid->setItem(0, 0, note);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.size());
        note->setText(c.typed);
        EXPECT_EQ(note->text(), c.kept);
        EXPECT_EQ(tWin->notes().value(0).text, c.kept);
    }
    // Saved and read back, the cut note holds no "?".
    note->setText(a + QStringLiteral("a") + smile + smile);
    tWin->editor.listClosed(1, 1, stagecode::End);
    QDir().mkpath(projectPath(QStringLiteral("tSchedules")));
    dialogAnswer = projectPath(QStringLiteral("tSchedules/Long.txt"));
    tWin->toolbarClicked(frmProfiler::SaveProfileAs);
    QList<ProfileNote> read;
    QFile file(projectPath(QStringLiteral("tSchedules/Long_N.nts")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(profilenotes::decode(file.readAll(), &read));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].text, a + QStringLiteral("a"));
}
