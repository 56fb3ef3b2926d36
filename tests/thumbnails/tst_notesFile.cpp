// The notebook file of a device's notes: written and read back exactly, read whole or not at all.
#include "thumbnails/NotesFile.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using notesfile::Note;
using notesfile::Notebook;

namespace {
// Checks that a notebook survives writing and reading unchanged, and that the reader takes a file
// whole or gives nothing. sample() supplies texts that are hard to store, and the tests write it,
// damage the bytes and read them again. Reading returns an optional, empty for a refused file, so
// a damaged notebook can be told from an empty one. The writer forces values into the range the
// reader accepts, so its own output can be read back.
Notebook sample() {
    Notebook b;
    // The three texts cover a line break with a character outside ASCII, an empty text, and a tab
    // with backslashes, one of them at the very end. Height 999 is the largest allowed. The
    // literal is split before C because C is a hex digit and would otherwise become part of the
    // escape.
    b.notes << Note{"12/9/26 - 10:15:30 AM", "Door seal replaced,\r\nchecked at 85 \xc2\xb0" "C", 65}
            << Note{"12/8/26 - 9:00:00 AM", QString(), 30}
            << Note{"1/2/26 - 1:02:03 PM", QStringLiteral("tab\there \\n is not a line break \\"), 999};
    b.notes[0].text = QString::fromUtf8("Door seal replaced,\r\nchecked at 85 \xc2\xb0" "C \xe2\x82\xac");
    return b;
}
}  // namespace

TEST(NotesFile, NotebooksComeBackExactly) {
    Notebook full300;
    // Both limits at once: the longest text, 300 characters, and the smallest height, 1.
    full300.notes << Note{"t", QString(300, QLatin1Char('x')), 1};
    Notebook headings;
    // Headings pass through the same escaping as notes: a bare tab here would look like the start
    // of the next field.
    headings.whenHeading = QStringLiteral("When\tever");
    headings.textHeading = QStringLiteral("Notes\\");
    headings.headingHeight = 20;
    for (const Notebook& b : {Notebook{}, sample(), full300, headings}) {
        const QByteArray bytes = notesfile::write(b);
        EXPECT_TRUE(bytes.endsWith("End\r\n"));
        const auto back = notesfile::read(bytes);
        ASSERT_TRUE(back.has_value()) << bytes.toStdString();
        EXPECT_EQ(*back, b);
        // Files written with LF line ends read the same.
        QByteArray lf = bytes;
        // Line breaks inside a note are stored as escapes, so this changes the ends of the file's
        // lines and not the CRLF in the sample's first note.
        lf.replace("\r\n", "\n");
        EXPECT_EQ(notesfile::read(lf), b);
    }
}

TEST(NotesFile, WhatCannotBeReadIsNeverWritten) {
    Notebook b;
    b.headingHeight = 0;
    // Values outside the limits are brought to the nearest limit on writing: 301 characters are
    // cut to 300, height 5000 becomes 999, and heights 0 and -3 become 1.
    b.notes << Note{"t", QString(301, QLatin1Char('z')), 5000} << Note{"u", "v", -3};
    const auto back = notesfile::read(notesfile::write(b));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->headingHeight, 1);
    EXPECT_EQ(back->notes[0], (Note{"t", QString(300, QLatin1Char('z')), 999}));
    EXPECT_EQ(back->notes[1].height, 1);
}

TEST(NotesFile, AnEmptyNotebookIsAFileOfItsOwn) {
    // Fixes the format byte for byte: a first line with the version, the headings with their
    // height, the count of notes, and an end line, with tabs between fields and CRLF after each
    // line.
    EXPECT_EQ(notesfile::write(Notebook{}),
              QByteArray("Kestova Notes 1\r\nHeaders\tDate/Time\tUser Notes\t15\r\nNotes\t0\r\nEnd\r\n"));
}

TEST(NotesFile, DamagedFilesAreRefusedWhole) {
    const QByteArray good = notesfile::write(sample());
    ASSERT_TRUE(notesfile::read(good));
    // Replaces the first match alone, so each case differs from the good file in one place. The
    // text has to be found, or the case would not test the damage it names.
    auto with = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray b = good;
        const qsizetype at = b.indexOf(from);
        EXPECT_GE(at, 0) << from.toStdString();
        return b.replace(at, from.size(), to);
    };
    // A note's line is height, time and text with tabs between, so an empty text leaves a tab
    // before the line end. A backslash is stored doubled, which is why the escape cases look for
    // two of them.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut in the middle", good.left(good.size() / 2)},
        {"no final line end", good.chopped(2)},
        {"no end line", with("End\r\n", "")},
        {"other format", with("Kestova Notes 1", "Kestova Notes 2")},
        {"fewer notes than counted", with("Notes\t3", "Notes\t4")},
        {"more notes than counted", with("Notes\t3", "Notes\t2")},
        {"count with a sign", with("Notes\t3", "Notes\t+3")},
        {"height 0", with("\r\n30\t", "\r\n0\t")},
        {"height with leading zero", with("\r\n30\t", "\r\n030\t")},
        {"height too large", with("\r\n999\t", "\r\n1000\t")},
        {"unknown escape", with("\\\\n", "\\q")},
        {"escape at the end", with("line break \\\\", "line break \\")},
        {"missing field", with("AM\t\r\n999", "AM\r\n999")},
        {"extra field", with("12/8/26 - 9:00:00 AM\t", "12/8/26 - 9:00:00 AM\tx\t")},
        {"text over 300", with("AM\t\r\n999", "AM\t" + QByteArray(301, 'y') + "\r\n999")},
        {"not UTF-8", with("Door", "D\xff" "or")},
        {"bare CR inside a line", with("Door", "Do\ror")},
    };
    for (const auto& c : cases) EXPECT_FALSE(notesfile::read(c.bytes).has_value()) << c.what;
}

// Random damage never crashes the reader, and whatever it accepts writes back to a file that
// reads the same.
TEST(NotesFile, RandomDamageIsReadWholeOrRefused) {
    const QByteArray good = notesfile::write(sample());
    // The fixed seed gives the same 20000 damaged files on each run, so a failure can be repeated.
    QRandomGenerator rng(20261217);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray b = good;
        const int edits = 1 + int(rng.bounded(4));
        // A removal can empty the array, and bounded() needs a size above zero, so the loop stops
        // there.
        for (int e = 0; e < edits && !b.isEmpty(); ++e) {
            const int at = int(rng.bounded(b.size()));
            switch (rng.bounded(3)) {
                case 0: b[at] = char(rng.bounded(256)); break;
                // Near the end fewer bytes may be left than asked for; remove() then takes what is
                // there.
                case 1: b.remove(at, 1 + int(rng.bounded(4))); break;
                default: b.insert(at, char(rng.bounded(256))); break;
            }
        }
        const auto book = notesfile::read(b);
        if (!book) continue;
        ++accepted;
        // Accepted damage may have changed the notebook, so the comparison is with what was read,
        // not with the sample.
        EXPECT_EQ(notesfile::read(notesfile::write(*book)), book);
    }
    EXPECT_GT(accepted, 0);  // some damage lands in free text and is a valid notebook
}

TEST(NotesFile, SaveReplacesTheFileOrLeavesItWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("General Notes_5.nts"));
    ASSERT_TRUE(notesfile::save(path, sample()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(notesfile::read(f.readAll()), sample());
    f.close();
    // A folder that does not exist: nothing written, false.
    EXPECT_FALSE(notesfile::save(dir.filePath(QStringLiteral("missing/General Notes_5.nts")), sample()));
    // save() does not create the folder it is given, so a wrong path leaves nothing on disk.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));
}
