/*
 * Checks how the convert command gathers its clips, at two levels. The InputList tests call the
 * list parser and the folder walk directly, on raw bytes and on a temporary tree of empty files.
 * The ConvertInputs tests then run the program with names from standard input, from a list file
 * and from folders, and read back its JSON lines, error text, exit code and output files. Their
 * runs that compare clip order pass --jobs 1, so that the order reported is the order listed.
 */
#include "InputList.h"
#include "ConvertFixture.h"

#include <QFile>

namespace {

TEST(InputList, ListsSplitOnNulWhenThereIsOneElseOnLines) {
    struct Case {
        QByteArray list;
        QStringList paths;
    };
    // The NUL list passes its length because a QByteArray made from a bare literal ends at the
    // first NUL. Its 23 bytes are 12 of "new\nline.mov", a NUL, 9 of " lead.mov" and a NUL. The
    // leading space stays in the name. In line mode "\r\n" ends a line like "\n", and the blank
    // line brings no path.
    const Case cases[] = {
        {"a.mov\nb c.mov\r\n\n-d.mov\n", {"a.mov", "b c.mov", "-d.mov"}},
        // find -print0: a newline is part of a name then.
        {QByteArray("new\nline.mov\0 lead.mov\0", 23), {"new\nline.mov", " lead.mov"}},
        {"no newline at the end.mov", {"no newline at the end.mov"}},
        {"\xc3\xbcnicode.mov\n", {QStringLiteral("ünicode.mov")}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputList::parse(c.list), c.paths) << c.list.toStdString();
    }
}

TEST(InputList, AFolderBringsItsVideosInNameOrderAndRecursivelyItsSubfolders) {
    QTemporaryDir dir;
    const QDir root(dir.path());
    for (const char* name : {"clip10.mov", "clip2.mov", "notes.txt", "look.cube", "sub/clip1.mp4",
                             "sub/deeper/x.mkv", "b/only.mov"}) {
        // QFile does not create folders, so the parent of each name has to be there before the
        // file is opened.
        ASSERT_TRUE(root.mkpath(QFileInfo(root.filePath(QLatin1String(name))).path()));
        QFile file(root.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A link back up the tree is walked once.
    ASSERT_TRUE(QFile::link(dir.path(), root.filePath("sub/up")));
    // The trailing slash is deliberate: the expected paths hold a single slash after the folder,
    // so the walk must not add a second one.
    const QString folder = dir.path() + QStringLiteral("/");
    // Numbers in names count as numbers: clip2 comes before clip10, where a plain character
    // comparison would put clip10 first. The .txt and .cube files are left out.
    EXPECT_EQ(InputList::videosIn(folder, false), (QStringList{folder + "clip2.mov", folder + "clip10.mov"}));
    // A folder's own videos come before those of its subfolders, and the subfolders follow in name
    // order: b before sub, and sub/clip1.mp4 before sub/deeper/x.mkv.
    EXPECT_EQ(InputList::videosIn(folder, true),
              (QStringList{folder + "clip2.mov", folder + "clip10.mov", folder + "b/only.mov",
                           folder + "sub/clip1.mp4", folder + "sub/deeper/x.mkv"}));
}

using ConvertInputs = ConvertFixture;

// Names a shell loop gets wrong: spaces, a leading dash, a newline, letters beyond ASCII. Each is converted,
// and the results name them as the list did.
TEST_F(ConvertInputs, PathsFromStandardInputAndAListFileAreConvertedWhateverTheirNames) {
    const QStringList names{"sp ace.mp4", "-dash.mp4", "new\nline.mp4", QStringLiteral("ünï.mp4")};
    QByteArray nulList;
    for (const QString& name : names) {
        clip(name);
        // The NUL after each name puts the parser in NUL mode, without which "new\nline.mp4" would
        // be read as two paths.
        nulList += QFile::encodeName(path(name)) + '\0';
    }
    const QString out = path("out");
    const CliRun piped = runCliWithInput(
        QStringList{"convert", "--json", "--jobs", "1", "--output", out} + fast + QStringList{"-"}, nulList);
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    QStringList inputs;
    for (const QJsonObject& line : jsonLines(piped.out)) {
        // Other types of line may stand in the output, so the clip lines are picked out by their
        // type.
        if (line.value("type") == QStringLiteral("clip")) {
            inputs << line.value("input").toString();
            EXPECT_EQ(line.value("status").toString(), QStringLiteral("done"));
            EXPECT_TRUE(QFileInfo(line.value("output").toString()).isFile()) << piped.out.toStdString();
        }
    }
    QStringList expected;
    for (const QString& name : names) {
        expected << path(name);
    }
    EXPECT_EQ(inputs, expected);
    // Four names must give four files, which also shows that no output replaced another.
    EXPECT_EQ(filesIn(out).size(), 4) << filesIn(out).join(u' ').toStdString();

    // One a line from a file, relative names read from the working folder; a missing one fails alone.
    QFile list(path("list.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // gone.mp4 is never created. The run therefore has one clip that converts and one that fails,
    // and must end with 1 and still write the first.
    list.write(QFile::encodeName(path("sp ace.mp4")) + "\n" + QFile::encodeName(path("gone.mp4")) + "\n");
    list.close();
    const CliRun listed =
        runCli(QStringList{"convert", "--files-from", path("list.txt"), "--output", path("listed")} + fast);
    EXPECT_EQ(listed.exitCode, 1) << listed.err.toStdString();
    EXPECT_TRUE(listed.err.contains(path("gone.mp4") + QStringLiteral(": No such file.")))
        << listed.err.toStdString();
    EXPECT_EQ(filesIn(path("listed")), QStringList{"sp ace_graded.mp4"});

    const CliRun unreadable =
        runCli(QStringList{"convert", "--files-from", path("none.txt"), "--output", out});
    // A list that cannot be read gives 2, the status of a bad command line, and not the 1 of a
    // clip that failed.
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_TRUE(unreadable.err.contains(QStringLiteral("--files-from: ") + path("none.txt") +
                                        QStringLiteral(": No such file.")))
        << unreadable.err.toStdString();
}

TEST_F(ConvertInputs, AFolderArgumentConvertsTheClipsInItInNameOrder) {
    ASSERT_TRUE(QDir().mkpath(path("shoot/day2")));
    clip("shoot/clip10.mp4");
    clip("shoot/clip2.mp4");
    clip("shoot/day2/clip1.mp4");
    ASSERT_TRUE(QDir().mkpath(path("empty")));

    const CliRun flat = runCli(QStringList{"convert", "--json", "--jobs", "1", "--output", path("flat")} +
                               fast + QStringList{path("shoot")});
    ASSERT_EQ(flat.exitCode, 0) << flat.err.toStdString();
    QStringList order;
    for (const QJsonObject& line : jsonLines(flat.out)) {
        if (line.value("type") == QStringLiteral("clip")) {
            order << QFileInfo(line.value("input").toString()).fileName();
        }
    }
    // Without --recursive the clip in day2 stays out.
    EXPECT_EQ(order, (QStringList{"clip2.mp4", "clip10.mp4"}));

    const CliRun deep = runCli(QStringList{"convert", "--recursive", "--output", path("deep")} + fast +
                               QStringList{path("shoot"), path("empty")});
    EXPECT_EQ(deep.exitCode, 1) << deep.err.toStdString(); // the empty folder brought nothing
    EXPECT_TRUE(deep.err.contains(path("empty") + QStringLiteral(": no videos"))) << deep.err.toStdString();
    // Clips from both levels land side by side in one output folder. This list is in character
    // order, unlike the conversion order above: "0" sorts before "_", so clip10_graded precedes
    // clip1_graded.
    EXPECT_EQ(filesIn(path("deep")),
              (QStringList{"clip10_graded.mp4", "clip1_graded.mp4", "clip2_graded.mp4"}));
}

} // namespace
