// velkor-convert, run as a user runs it.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

// A status of -1 means that the tool did not exit normally, so a crash matches none of the
// expected statuses 0, 1 and 2.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Starts the binary directly, without a shell, and gives it input as standard input. A negative
// fileSizeLimit sets no limit. A run that takes longer than 60 seconds fails the test, but the
// function still returns what it has.
ToolRun Convert(const QStringList& arguments, const QByteArray& input = {}, long fileSizeLimit = -1) {
    QProcess process;
    if (fileSizeLimit >= 0) {
        // Runs in the child before the converter starts, so the test process keeps its own limit
        // and signal handling.
        process.setChildProcessModifier([fileSizeLimit] {
            // An ignored signal stays ignored across exec. With the default action, a write past
            // the limit would kill the tool instead of failing with an error it can report.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered; the hard one goes back as getrlimit read it.
            limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    process.start(VELKOR_CONVERT, arguments);
    process.write(input);
    // Gives the tool its end of input once the bytes are written. Without it, a run that reads "-"
    // would wait for more until the timeout.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, out.toStdString(),
            err.toStdString()};
}

// A file that cannot be opened gives "<missing>" rather than an empty string, so it cannot pass
// for an empty file in a comparison.
std::string Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

// Replaces what the file held. The QFile closes on return, so the bytes are there before a
// converter starts. A failed ASSERT leaves only this function, not the test that called it.
void Put(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

const QString kData = VELKOR_TEST_DATA;

// With the options of the first test, Old Mill Pond and Hill Top View pass. Lake View lies north
// of 49.2, Bad Coords has a latitude that is no number, and Night Party has a type that is not
// asked for. Latitude comes before longitude here, and after it in the output.
const std::string kWorkedExample =
    "#no,text,owner\r\n"
    "17,\"Old Mill Pond\",ann,2,1.5,49.01234,8.40123,\"Traditional Cache\",Regular,GCX0001\r\n"
    "18,\"Lake View\",ben,1,1,49.5,8.75,\"Multi-cache\",Micro,GCX0002\r\n"
    "19,\"Hill Top View\",cid,3,2,49.10,8.1234567,\"Multi-cache\",Micro,GCX0003\r\n"
    "20,\"Bad Coords\",dan,1,1,49.0x,8.5,\"Traditional Cache\",Small,GCX0004\r\n"
    "21,\"Night Party\",eve,1,1,49.0,8.5,\"Event Cache\",Other,GCX0005\r\n";
// Type and size are cut to four letters and the text to the eight of --max-chars: "Old Mill Pond"
// becomes "Old Mill". Each line takes 51 bytes with its CR LF, hence the summary's Size: 102.
const std::string kWorkedOutput =
    "8.4012300,49.0123400,\"GCX0001;Trad;Regu;Old Mill\"\r\n8.1234570,49.1000000,\"GCX0003;Mult;Micr;Hill "
    "Top\"\r\n";

class ConvertToolTest : public testing::Test {
protected:
    // A fresh folder for each test, removed with the fixture. The tests that count the files in it
    // rely on finding only their own.
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(name); }
};

TEST_F(ConvertToolTest, WorkedExampleWithEveryFilterOption) {
    Put(Path("gc-west.db"), kWorkedExample);
    const ToolRun run = Convert({"--lon-min", "8.0", "--lon-max", "9.0", "--lat-min", "48.5", "--lat-max",
                                 "49.2", "--max-chars", "8", "--types",
                                 "traditional,multi,webcam,virtual,unknown", "--errors", Path("gc-west.db")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kWorkedOutput);
    EXPECT_EQ(run.err,
              "5: '49.0x' ist kein g\u00fcltiger Gleitkommawert\nRecords: 2  Size: 102  Errors: 1\n"
              "Ausgelassen: 1 au\u00dferhalb des Gebiets, 1 wegen des Typs\n");
}

TEST_F(ConvertToolTest, SampleExportsWithTheWindowsDefaults) {
    for (const char* name : {"GC_sample.db", "NC_sample.db"}) {
        // The expected output lies beside each sample, under its name with .asc added. -q keeps
        // the summary away, so standard error must be empty.
        const ToolRun run = Convert({"-q", kData + "/" + name});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, Bytes(kData + "/" + name + ".asc")) << name;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(ConvertToolTest, CommentAndNameOptions) {
    Put(Path("export.txt"), "30,Beacon,fay,1,1,50.25,7.5,normal,small,N0042\n");
    const struct {
        QStringList arguments;
        std::string out;
    } cases[] = {
        {{"--name", "nc_north.db"}, "7.5000000,50.2500000,\"N0042;norm;smal;Beacon\"\r\n"},
        {{"--name", "C:\\x\\NC.db", "--comment", "none"}, "7.5000000,50.2500000,\"\"\r\n"},
        {{"--name", "nc", "--comment", "size,type"}, "7.5000000,50.2500000,\"norm;smal;\"\r\n"},
        {{"--name", "nc", "--comment", "text", "--max-chars", "3"}, "7.5000000,50.2500000,\"Bea\"\r\n"},
        // As the window's box takes it: nothing of the text.
        {{"--name", "nc", "--comment", "text", "--max-chars", "-3"}, "7.5000000,50.2500000,\"\"\r\n"},
        {{"--name", "nc", "--types", "multi"}, ""},
        {{"--name", "gc.db"}, ""},  // "norm" is no GC word
        {{}, ""},                   // the file's own name announces no dialect
    };
    for (const auto& c : cases) {
        const ToolRun run = Convert(c.arguments + QStringList{"-q", Path("export.txt")});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out) << c.arguments.join(' ').toStdString();
    }
    const ToolRun unnamed = Convert({Path("export.txt")});
    EXPECT_NE(unnamed.err.find("weder mit GC noch mit NC"), std::string::npos);
}

// A run that keeps nothing says why, where the input points to a mistake;
// the exit status stays 0.
TEST_F(ConvertToolTest, ARunThatKeepsNothingSaysWhyWhereItCan) {
    Put(Path("GC_pfalz.db"), "1,N,o,1,1,50,7,normal,small,N1\r\n2,N,o,1,1,50,7,multi,small,N2\r\n");
    Put(Path("GC_mixed.db"), "1,N,o,1,1,50,7,normal,small,N1\r\n2,N,o,1,1,50,7,Earthcache,small,N2\r\n");
    Put(Path("GC_outside.db"), "1,N,o,1,1,50,7,normal,small,N1\r\n");
    Put(Path("none.gpx"), "<gpx><wpt lat='1' lon='2'><name>Parking</name></wpt></gpx>");
    Put(Path("GC_empty.db"), "");
    Put(Path("GC_comments.db"), "# a comment\r\n\r\n");
    Put(Path("pfalz.db"), "1,N,o,1,1,50,7,normal,small,N1\r\n");
    const std::string name = Path("GC_pfalz.db").toStdString(), gpx = Path("none.gpx").toStdString();
    const std::string noRecord =
        "': kein Datensatz in diesem Export: er enth\u00e4lt nur leere Zeilen und Kommentarzeilen\n";
    const struct {
        QStringList arguments;
        std::string warning;  // before the summary
    } cases[] = {
        {{Path("GC_pfalz.db")},
         "velkor-convert: '" + name +
             "': jeder Typ ist ein Wort des NC-Dialekts, aber der Name w\u00e4hlt GC: kein Datensatz wird "
             "umgewandelt (siehe --name)\n"},
        {{"--name", "NC_x", Path("GC_pfalz.db")}, ""},     // converted
        {{Path("GC_mixed.db")}, ""},                       // Earthcache is no NC word either
        {{"--lat-max", "40", Path("GC_outside.db")}, ""},  // the box kept nothing
        {{Path("none.gpx")},
         "velkor-convert: '" + gpx +
             "': kein Geocache in dieser GPX-Datei: ihre Wegpunkte sind keine Caches\n"},
        {{"-q", Path("none.gpx")}, ""},
        {{Path("GC_empty.db")}, "velkor-convert: '" + Path("GC_empty.db").toStdString() + noRecord},
        {{Path("GC_comments.db")}, "velkor-convert: '" + Path("GC_comments.db").toStdString() + noRecord},
        {{Path("pfalz.db")},
         "velkor-convert: '" + Path("pfalz.db").toStdString() +
             "': der Name beginnt weder mit GC noch mit NC, daher wird kein Datensatz umgewandelt (siehe "
             "--name)\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Convert(c.arguments);
        EXPECT_EQ(run.status, 0);
        const std::size_t summary = run.err.find("Records: ");
        EXPECT_EQ(run.err.substr(0, summary == std::string::npos ? run.err.size() : summary), c.warning)
            << c.arguments.join(' ').toStdString();
    }
}

TEST_F(ConvertToolTest, ReadsStandardInputAsTheWindowReadsAFile) {
    // Lone CR and LF are line breaks, and nothing after a NUL counts.
    static const char bytes[] =
        "30,B,f,1,1,50,7,normal,small,N1\r30,C,f,1,1,51,7,normal,small,N2\n\0"
        "30,D";
    // The length is given because the text holds a NUL; minus 1 drops only the literal's own
    // terminator, so "30,D" is sent too. The literal is split after \0 since "\030" would be read
    // as one octal escape.
    const QByteArray input(bytes, sizeof bytes - 1);
    const ToolRun run = Convert({"--name", "NC.db", "-", "-q"}, input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "7.0000000,50.0000000,\"N1;norm;smal;B\"\r\n7.0000000,51.0000000,\"N2;norm;smal;C\"\r\n");
}

// GPX and pocket queries are told by their content and read in the GC
// dialect whatever their name; they convert as the export of the same caches.
TEST_F(ConvertToolTest, GpxAndPocketQueriesConvertAsTheExportOfTheirCaches) {
    const std::string examples = VELKOR_EXAMPLES;
    // Runs without -q so that the summary on standard error can be compared as well as the output.
    const ToolRun fromExport = Convert({"-o", "-", QString::fromStdString(examples + "/GC_schwarzwald.db")});
    ASSERT_EQ(fromExport.status, 0);
    // The same GPX under a name that starts with neither GC nor NC, so only the content can tell
    // what it is.
    Put(Path("caches.xml"), Bytes(QString::fromStdString(examples + "/GC_schwarzwald.gpx")));
    const struct {
        QStringList arguments;
        QByteArray input;
    } cases[] = {
        {{QString::fromStdString(examples + "/GC_schwarzwald.gpx")}, {}},
        {{Path("caches.xml")}, {}},  // no dialect warning: the content decides
        {{QString::fromStdString(examples + "/pocket_query.zip")}, {}},
        {{"-"}, QByteArray::fromStdString(Bytes(Path("caches.xml")))},
        {{"--jobs", "2", Path("caches.xml")}, {}},
    };
    for (const auto& c : cases) {
        const ToolRun run = Convert(QStringList{"-o", "-"} + c.arguments, c.input);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, fromExport.out) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, fromExport.err) << c.arguments.join(' ').toStdString();
    }
    // An archive on standard input is gathered in an unnamed temporary file:
    // it converts as the named one, and nothing is left behind.
    QProcess process;
    // Convert can set neither the environment nor a file as standard input, so this run is set up
    // by hand.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty folder of its own serves as TMPDIR, so that whatever is found there afterwards came
    // from this run.
    QTemporaryDir temporary;
    environment.insert("TMPDIR", temporary.path());
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QString::fromStdString(examples + "/pocket_query.zip"));
    process.start(VELKOR_CONVERT, {"-o", "-", "--name", "pq.zip", "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), fromExport.out);
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());

    // A failing cache is told by the line of its <wpt>, in a zip with its file.
    EXPECT_EQ(
        Convert({"-q", "--errors", "-o", "-", QString::fromStdString(examples + "/pocket_query.zip")}).err,
        "24681357.gpx:374: '48.31x' ist kein g\u00fcltiger Gleitkommawert\n");
}

// A file refused at its very end writes nothing anywhere: no line to
// standard output, no record's failure to standard error.
TEST_F(ConvertToolTest, ALateRefusalWritesNoByte) {
    const std::string example = Bytes(QString(VELKOR_EXAMPLES) + "/GC_schwarzwald.gpx");
    // From first up to last lies the block of all caches, with the indent of the first one; it can
    // be repeated as it is between the head and the closing tag.
    const std::size_t first = example.find("  <wpt"), last = example.rfind("</gpx>");
    std::string gpx = example.substr(0, first);
    // Some 20,000 caches: more output than velkor-convert writes at once.
    for (int i = 0; i < 500; ++i) gpx += example.substr(first, last - first);
    // XML allows one root element. The second one makes the file invalid, but only after every
    // cache has been read.
    gpx += "</gpx>\n<gpx/>\n";
    Put(Path("GC_late.gpx"), gpx);
    for (const QString& output : {QString("-"), QString("/dev/stdout")}) {
        SCOPED_TRACE(output.toStdString());
        const ToolRun named = Convert({"--errors", "-o", output, Path("GC_late.gpx")});
        EXPECT_EQ(named.status, 1);
        EXPECT_EQ(named.out, "");
        EXPECT_TRUE(named.err.starts_with("velkor-convert: Datei ")) << named.err.substr(0, 200);
        // One line break means the refusal stands alone: the caches' own failures, asked for with
        // --errors, are not printed.
        EXPECT_EQ(std::count(named.err.begin(), named.err.end(), '\n'), 1);
    }
    // The same bytes through a pipe, where the tool cannot go back to the start. The message then
    // uses the name given by --name.
    const ToolRun streamed =
        Convert({"--errors", "--name", "GC_late.gpx", "-"}, QByteArray::fromStdString(gpx));
    EXPECT_EQ(streamed.status, 1);
    EXPECT_EQ(streamed.out, "");
    EXPECT_TRUE(
        streamed.err.starts_with("velkor-convert: Datei GC_late.gpx ist keine g\u00fcltige GPX-Datei"));
}

// A name's control characters are shown escaped, never sent to the terminal.
TEST_F(ConvertToolTest, ControlCharactersOfANameAreEscaped) {
    // "<gpx" is enough to be taken for GPX but is no complete document, so the tool must print a
    // message that holds the name.
    Put(Path("GC_\x1B]0;owned\x07.gpx"), "<gpx");
    const ToolRun run = Convert({Path("GC_\x1B]0;owned\x07.gpx")});
    EXPECT_EQ(run.status, 1);
    // No raw ESC may be left; the next check shows that both it and the BEL appear as \x and two
    // hex digits.
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
    EXPECT_NE(run.err.find("GC_\\x1B]0;owned\\x07.gpx ist keine"), std::string::npos) << run.err;
}

// Nothing that reaches standard error acts on the terminal: a setting's
// text in a usage error, a field's in a failed record's line; each is
// escaped, and the code page's characters arrive as UTF-8.
TEST_F(ConvertToolTest, NoSettingOrFieldSendsAControlCharacter) {
    const auto clean = [](const std::string& text) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return false;
            // UTF-8 of U+0080 to U+009F.
            if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0)
                return false;
        }
        return true;
    };
    const QString file = kData + "/GC_sample.db";
    const QString title = "\x1B]0;owned\x07";
    const QStringList usageErrors[] = {
        {"--near", title + "48,8", file},
        {"--near", "48," + title, file},
        {"--near", "48,8", "--within", title, file},
        {"--lon-min", title, file},
        {"--lat-max", title, file},
        {"--max-chars", title, file},
        {"--" + title, file},
    };
    for (const QStringList& arguments : usageErrors) {
        const ToolRun run = Convert(arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(clean(run.err)) << run.err;
        EXPECT_NE(run.err.find("\\x1B]0;owned\\x07"), std::string::npos) << run.err;
    }
    // A field's ü (the export's code page), DEL and C1 control.
    const ToolRun failed = Convert({"--errors", "--name", "GC_x.db", "-"},
                                   "1,T,o,1,1,\xFC"
                                   "4\x7F\x81,8,Multi,Large,GC1\r\n");
    EXPECT_EQ(failed.status, 0);
    EXPECT_TRUE(clean(failed.err)) << failed.err;
    EXPECT_TRUE(
        failed.err.starts_with("1: '\u00fc"
                               "4\\x7F\\u{81}' ist kein"))
        << failed.err;
}

// GPX is told by XML's own rules, not by its first five bytes.
TEST_F(ConvertToolTest, GpxWithoutADeclarationOrInUtf16IsGpx) {
    const std::string example = Bytes(QString(VELKOR_EXAMPLES) + "/GC_schwarzwald.gpx");
    const std::string expected =
        Convert({"-q", "-o", "-", QString(VELKOR_EXAMPLES) + "/GC_schwarzwald.gpx"}).out;
    // Otherwise two empty outputs would count as equal below.
    ASSERT_FALSE(expected.empty());
    // Drops what stands before the root element, including a declaration, which could name an
    // encoding that the UTF-16 copy does not have.
    const std::string body = example.substr(example.find("<gpx"));
    std::string utf16;  // the body is ASCII but for a few Latin-1 letters
    // Writes each UTF-16 unit low byte first and without a byte order mark: "<" becomes 3C 00. The
    // encoding must be told from such bytes.
    for (const QChar c : QString::fromUtf8(body)) {
        utf16 += static_cast<char>(c.unicode() & 0xFF);
        utf16 += static_cast<char>(c.unicode() >> 8);
    }
    for (const std::string& gpx : {"<!-- a comment -->\n" + body, utf16}) {
        Put(Path("GC_x.gpx"), gpx);
        const ToolRun run = Convert({"-q", "-o", "-", Path("GC_x.gpx")});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected);
    }
}

TEST_F(ConvertToolTest, InputThatIsNoGpxIsRefusedAndTheOutputKept) {
    const std::string gpx = kData.toStdString() + "/gpx/";
    const struct {
        const char* file;
        std::string message;
    } cases[] = {
        {"truncated.gpx",
         "truncated.gpx ist keine g\u00fcltige GPX-Datei (Zeile 6, Spalte 30: kein Element gefunden)\n"},
        {"entity_bomb.gpx",
         "entity_bomb.gpx ist keine g\u00fcltige GPX-Datei (Zeile 2, Spalte 15: eine "
         "Dokumenttypdeklaration ist nicht erlaubt)\n"},
        {"damaged_entry.zip",
         "damaged_entry.zip ist kein lesbares ZIP-Archiv (24681357.gpx ist besch\u00e4digt)\n"},
        {"damaged.zip", "damaged.zip ist kein lesbares ZIP-Archiv\n"},
        {"encrypted.zip", "encrypted.zip enth\u00e4lt die verschl\u00fcsselte Datei a.gpx\n"},
        {"no_gpx.zip", "no_gpx.zip enth\u00e4lt keine GPX-Datei\n"},
    };
    Put(Path("out.asc"), "OLD");
    for (const auto& c : cases) {
        const ToolRun run = Convert({"-o", Path("out.asc"), QString::fromStdString(gpx + c.file)});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "velkor-convert: Datei " + gpx + c.message);
        EXPECT_EQ(Bytes(Path("out.asc")), "OLD");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // nothing left beside it
}

TEST_F(ConvertToolTest, AppendFollowsTheOutputPanesRule) {
    Put(Path("gc.db"), kWorkedExample);
    const QStringList options = {"--lat-max", "49.2",     "--types", "traditional,multi",
                                 "--comment", "waypoint", "-o"};
    const struct {
        std::string before, after;
        const char* summary;
    } cases[] = {
        {"X\r\n", "X\r\n8.4012300,49.0123400,\"GCX0001;\"\r\n8.1234570,49.1000000,\"GCX0003;\"\r\n",
         "Records: 3  Size: 69  Errors: 1\nAusgelassen: 1 au\u00dferhalb des Gebiets, 1 wegen des Typs\n"},
        {"X", "X\r\n8.4012300,49.0123400,\"GCX0001;\"\r\n8.1234570,49.1000000,\"GCX0003;\"",
         "Records: 3  Size: 67  Errors: 1\nAusgelassen: 1 au\u00dferhalb des Gebiets, 1 wegen des Typs\n"},
        {"", "8.4012300,49.0123400,\"GCX0001;\"\r\n8.1234570,49.1000000,\"GCX0003;\"\r\n",
         "Records: 2  Size: 66  Errors: 1\nAusgelassen: 1 au\u00dferhalb des Gebiets, 1 wegen des Typs\n"},
    };
    for (const auto& c : cases) {
        Put(Path("out.asc"), c.before);
        const ToolRun run = Convert(options + QStringList{Path("out.asc"), "--append", Path("gc.db")});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Bytes(Path("out.asc")), c.after) << c.before;
        EXPECT_EQ(run.err, c.summary);
    }
    // Without --append the file is replaced.
    Convert(options + QStringList{Path("out.asc"), Path("gc.db")});
    EXPECT_EQ(Bytes(Path("out.asc")), cases[2].after);
}

TEST_F(ConvertToolTest, ExitStatuses) {
    const struct {
        QStringList arguments;
        int status;
        const char* says;
    } cases[] = {
        {{"--bogus", "x"}, 2, "Mehr dazu mit 'velkor-convert --help'"},
        {{"--types", "traditional,letterbox", "x"}, 2, "letterbox"},
        {{"--comment", "waypoint,nonsense", "x"}, 2, "nonsense"},
        {{"--lon-min"}, 2, "Mehr dazu mit 'velkor-convert --help'"},
        {{}, 2, "keine Datei (FILE)"},
        {{"-", "a", "-"}, 2, "die Standardeingabe (-) ist mehr als einmal angegeben"},
        {{"--types", "all,lab", "x"}, 2, "unbekannter Cachetyp 'lab'"},
        {{"--skip", "archived,lost", "x"}, 2, "unbekannter Status 'lost'"},
        {{"a", "/no/such/GC.db"}, 1, "Datei a kann nicht ge\u00f6ffnet werden"},
        {{"--append", "x"}, 2, "--append verlangt"},
        {{"/no/such/GC.db"}, 1, "Datei /no/such/GC.db kann nicht ge\u00f6ffnet werden"},
        {{"-o", "/no/such/dir/out.asc", kData + "/GC_sample.db"}, 1, "kann nicht erstellt werden"},
        // What the window's boxes would not let go of, in the window's words.
        {{"--lon-min", "8,5", "x"}, 2, "'8,5' ist kein g\u00fcltiger Gleitkommawert"},
        {{"--lat-max", "nan", "x"}, 2, "'nan' ist kein g\u00fcltiger Gleitkommawert"},
        {{"--lat-min", "", "x"}, 2, "'' ist kein g\u00fcltiger Gleitkommawert"},
        {{"--max-chars", "1.5", "x"}, 2, "'1.5' ist kein g\u00fcltiger Integerwert"},
        {{"-o", "", "x"}, 2, "--output verlangt einen Dateinamen"},
        {{"--append", "-o", "-", "x"}, 2, "--append verlangt eine gew\u00f6hnliche Datei"},
        // Text reaches the terminal as UTF-8, as every other message does.
        {{"--b\u00f6gus", "x"}, 2, "unbekannte Option '--b\u00f6gus'"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Convert(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const ToolRun help = Convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--max-chars"), std::string::npos);
    // The settings' sentences are wrapped as the rest: no line beyond 80 columns.
    for (std::size_t at = 0, end; (end = help.out.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_LE(end - at, 80u) << help.out.substr(at, end - at);
    EXPECT_NE(help.out.find("  --within <KM>          The distance of --near and --along, in kilometres\n"
                            "                         from 0 to 5000,"),
              std::string::npos);
    EXPECT_EQ(Convert({"--version"}).out, "velkor-convert 1.1b\n");
}

TEST_F(ConvertToolTest, AFailedWriteLeavesTheOldFile) {
    std::string big;
    // Each record gives about 40 bytes of output, some 80,000 in all, far beyond the limit of 4096
    // set below.
    for (int i = 0; i < 2000; ++i) big += "1,T,o,1,1,49,8,Multi,Large,W" + std::to_string(i) + "\r\n";
    Put(Path("GC_big.db"), big);
    Put(Path("out.asc"), "OLD");
    // Both ways of saving must keep the old file when the write fails partway.
    for (const bool append : {false, true}) {
        QStringList arguments = {"-o", Path("out.asc"), Path("GC_big.db")};
        if (append) arguments << "--append";
        const ToolRun run = Convert(arguments, {}, 4096);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Stream-Write-Fehler"), std::string::npos) << run.err;
        EXPECT_EQ(Bytes(Path("out.asc")), "OLD");
        // The two files are GC_big.db and out.asc.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no partial file left
    }
}

// The comments of a POI file's lines, the box and the comment's
// parts chosen so that each line names its cache: "ID;TEXT".
std::vector<std::string> Comments(const std::string& poi) {
    std::vector<std::string> comments;
    for (std::size_t at = 0; at < poi.size();) {
        const std::size_t end = poi.find("\r\n", at);
        const std::string line = poi.substr(at, end - at);
        const std::size_t quote = line.find('"');
        comments.push_back(line.substr(quote + 1, line.size() - quote - 2));
        at = end == std::string::npos ? poi.size() : end + 2;
    }
    return comments;
}

// Two overlapping pocket queries: one cache of each of the 19 types,
// archived, disabled and found caches, caches without an ID.
TEST_F(ConvertToolTest, ChoosingCachesFromTwoPocketQueries) {
    const QString a = kData + "/gpx/choosing_a.gpx", b = kData + "/gpx/choosing_b.gpx";
    const std::vector<std::string> sixTypes = {"GC01;T01", "GC02;T02", "GC03;T03",
                                               "GC04;T04", "GC05;T05", "GC06;T06"};
    const std::vector<std::string> otherTypes = {"GC07;T07", "GC08;T08", "GC09;T09", "GC10;T10", "GC11;T11",
                                                 "GC12;T12", "GC13;T13", "GC14;T14", "GC15;T15", "GC16;T16",
                                                 "GC17;T17", "GC18;T18", "GC19;T19"};
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<std::string> statusA = {"GCA;Archived", "GCD;Disabled", "GCF;Found"};
    const std::vector<std::string> noId = {";No ID"};
    const std::vector<std::string> fromB = {"GC01;T01 again", "GCF;Found again", ";No ID again", "GCB1;New"};
    const struct {
        QStringList options;
        std::vector<std::string> comments;
        const char* leftOut;  // the summary's second line
    } cases[] = {
        // As today: the six types, every status, each repeat.
        {{}, join({sixTypes, statusA, noId, fromB}), "Ausgelassen: 15 wegen des Typs\n"},
        {{"--types", "all"},
         join({sixTypes,
               otherTypes,
               statusA,
               {"GCL;Lab found"},
               noId,
               {"GC01;T01 again", "GC15;T15 again", "GCF;Found again", ";No ID again", "GCB1;New"}}),
         ""},
        {{"--types", "other"},
         join({otherTypes, {"GCL;Lab found"}, {"GC15;T15 again"}}),
         "Ausgelassen: 14 wegen des Typs\n"},
        {{"--skip", "archived"},
         join({sixTypes, {"GCD;Disabled", "GCF;Found"}, noId, fromB}),
         "Ausgelassen: 14 wegen des Typs, 2 wegen des Status\n"},
        {{"--skip", "disabled"},
         join({sixTypes, {"GCF;Found"}, noId, fromB}),
         "Ausgelassen: 15 wegen des Typs, 2 wegen des Status\n"},
        {{"--skip", "found"},
         join({sixTypes,
               {"GCA;Archived", "GCD;Disabled"},
               noId,
               {"GC01;T01 again", ";No ID again", "GCB1;New"}}),
         "Ausgelassen: 14 wegen des Typs, 3 wegen des Status\n"},
        // A cache without an ID is never a repeat.
        {{"--unique"},
         join({sixTypes, statusA, noId, {";No ID again", "GCB1;New"}}),
         "Ausgelassen: 15 wegen des Typs, 2 als Wiederholung\n"},
        {{"--types", "all", "--skip", "archived,disabled,found", "--unique"},
         join({sixTypes, otherTypes, noId, {";No ID again", "GCB1;New"}}),
         "Ausgelassen: 5 wegen des Status, 2 als Wiederholung\n"},
        // The box leaves out before the type and the repeat: b's first cache lies outside.
        {{"--lon-max", "8.3", "--unique"},
         join({sixTypes, statusA, noId, {";No ID again", "GCB1;New"}}),
         "Ausgelassen: 1 au\u00dferhalb des Gebiets, 15 wegen des Typs, 1 als Wiederholung\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run =
            Convert(QStringList{"--comment", "waypoint,text"} + c.options + QStringList{a, b});
        const std::string what = c.options.join(' ').toStdString();
        EXPECT_EQ(run.status, 0) << what;
        EXPECT_EQ(Comments(run.out), c.comments) << what;
        const std::string summary = run.err.substr(run.err.find('\n') + 1);
        EXPECT_EQ(summary, c.leftOut) << what;
        // The same files as successive --append runs give the same bytes,
        // but for repeats, which no run knows from the one before.
        if (c.options.contains("--unique")) continue;
        Put(Path("out.asc"), "");
        Convert(QStringList{"-q", "--comment", "waypoint,text", "-o", Path("out.asc"), "--append"} +
                c.options + QStringList{a});
        Convert(QStringList{"-q", "--comment", "waypoint,text", "-o", Path("out.asc"), "--append"} +
                c.options + QStringList{b});
        EXPECT_EQ(Bytes(Path("out.asc")), run.out) << what;
    }
}

// Whatever refuses a file, the run says so in one line, in German: the
// program's message and, where the system gave one, its reason in the
// program's words.
TEST_F(ConvertToolTest, ARefusedFileIsOneLineInGerman) {
    Put(Path("cut.zip"), std::string("PK\x03\x04", 4) + std::string(40, 'x'));
    Put(Path("cut.gpx"), "<gpx><wpt lat='1' lon='2'>");
    Put(Path("GC_a.db"), "1,T,o,1,1,49,8,Multi,Large,GC1\r\n");
    const std::string folder = dir.path().toStdString();
    const struct {
        QStringList arguments;
        std::string line;
    } cases[] = {
        {{Path("gone.db")},
         "Datei " + Path("gone.db").toStdString() +
             " kann nicht ge\u00f6ffnet werden (Datei oder Verzeichnis nicht gefunden)"},
        {{dir.path()}, "Datei " + folder + " kann nicht ge\u00f6ffnet werden (ist ein Verzeichnis)"},
        {{Path("GC_a.db/x")},
         "Datei " + Path("GC_a.db/x").toStdString() +
             " kann nicht ge\u00f6ffnet werden (ein Teil des Pfades ist kein Verzeichnis)"},
        {{Path("cut.zip")}, "Datei " + Path("cut.zip").toStdString() + " ist kein lesbares ZIP-Archiv"},
        {{Path("cut.gpx")},
         "Datei " + Path("cut.gpx").toStdString() +
             " ist keine g\u00fcltige GPX-Datei (Zeile 1, Spalte 27: kein Element gefunden)"},
        {{"--along", Path("GC_a.db"), Path("GC_a.db")},
         "Datei " + Path("GC_a.db").toStdString() +
             " ist keine g\u00fcltige GPX-Datei (Zeile 1, Spalte 1: Syntaxfehler)"},
        {{"-o", Path("GC_a.db/out.asc"), Path("GC_a.db")},
         "Datei " + Path("GC_a.db/out.asc").toStdString() +
             " kann nicht erstellt werden (ein Teil des Pfades ist kein Verzeichnis)"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Convert(c.arguments);
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_EQ(run.err, "velkor-convert: " + c.line + "\n");
    }
}

TEST_F(ConvertToolTest, SeveralFilesAreOneRunThatARefusedFileRefusesWhole) {
    Put(Path("GC_a.db"), "1,T,o,1,1,49,8,Multi,Large,GC1\r\n1,T,o,1,1,4x9,8,Multi,Large,GC2\r\n");
    Put(Path("NC_b.db"), "1,N,o,1,1,50,7,multi,large,N1\r\n1,N,o,1,1,50,7,multi,large,GC1\r\n");
    // Each file's own dialect; failures named by their file; one summary over all.
    ToolRun run =
        Convert({"--errors", "--unique", "--comment", "waypoint", Path("GC_a.db"), "-", Path("NC_b.db")},
                "1,S,o,1,1,51,6,Multi,Large,GC1\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "8.0000000,49.0000000,\"GC1;\"\r\n7.0000000,50.0000000,\"N1;\"\r\n");
    const std::string a = Path("GC_a.db").toStdString();
    EXPECT_EQ(run.err, a + ":2: '4x9' ist kein g\u00fcltiger Gleitkommawert\n"
                           "velkor-convert: '-': der Name beginnt weder mit GC noch mit NC, daher wird kein "
                           "Datensatz umgewandelt (siehe "
                           "--name)\n"
                           "Records: 2  Size: 57  Errors: 1\nAusgelassen: 1 als Wiederholung\n");
    // --name names every file, standard input included.
    run = Convert({"-q", "--name", "GC_x", "--comment", "waypoint", Path("GC_a.db"), "-"},
                  "1,S,o,1,1,51,6,Multi,Large,GC9\r\n");
    EXPECT_EQ(run.out, "8.0000000,49.0000000,\"GC1;\"\r\n6.0000000,51.0000000,\"GC9;\"\r\n");

    // A refused file between good ones: nothing is written, to a file or to standard output.
    Put(Path("out.asc"), "OLD");
    const QString truncated = kData + "/gpx/truncated.gpx";
    for (const QStringList& output : {QStringList{"-o", Path("out.asc")}, QStringList{}}) {
        run = Convert(output + QStringList{Path("GC_a.db"), truncated, kData + "/gpx/choosing_a.gpx"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("truncated.gpx ist keine g\u00fcltige GPX-Datei"), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(Bytes(Path("out.asc")), "OLD");
}

}  // namespace

namespace {

// Several threads convert pieces of a large export; what comes out, the
// failures' line numbers and the summary are those of one thread.
TEST_F(ConvertToolTest, ThreadsChangeNothingInTheOutput) {
    std::string big;
    for (int i = 0; i < 150000; ++i) {
        big += i % 997 == 0 ? "1,T,o,1,1,4x9,8,Multi,Large,W" : "1,T,o,1,1,49,8,Multi,Large,W";
        big += std::to_string(i) + (i % 5 == 0 ? "\n" : "\r\n");
    }
    Put(Path("GC_big.db"), big);
    const ToolRun one = Convert({"--jobs", "1", "--errors", Path("GC_big.db")});
    ASSERT_EQ(one.status, 0);
    EXPECT_NE(one.err.find("998: '4x9' ist kein g\u00fcltiger Gleitkommawert\n"), std::string::npos);
    for (const char* jobs : {"2", "3"}) {
        const ToolRun many = Convert({"--jobs", jobs, "--errors", Path("GC_big.db")});
        EXPECT_EQ(many.status, 0);
        EXPECT_TRUE(many.out == one.out) << jobs << " jobs";
        EXPECT_EQ(many.err, one.err) << jobs << " jobs";
    }
    EXPECT_EQ(Convert({"--jobs", "0", Path("GC_big.db")}).status, 2);

    // The place and the route are shared by the threads.
    std::string spread;
    for (int i = 0; i < 150000; ++i) {
        const int lat = 47800 + i * 7 % 1200, lon = 7700 + i * 13 % 1100;
        spread += "1,T,o,1,1," + std::to_string(lat / 1000) + "." + std::to_string(lat % 1000) + "," +
                  std::to_string(lon / 1000) + "." + std::to_string(lon % 1000) + ",Multi,Large,W" +
                  std::to_string(i) + "\r\n";
    }
    Put(Path("GC_spread.db"), spread);
    const QStringList distance = {"--along",  QString(VELKOR_EXAMPLES) + "/schwarzwald_route.gpx",
                                  "--near",   "48.3,8.2",
                                  "--within", "30"};
    const ToolRun alone = Convert(QStringList{"--jobs", "1"} + distance + QStringList{Path("GC_spread.db")});
    ASSERT_EQ(alone.status, 0);
    EXPECT_NE(alone.err.find("wegen der Entfernung"), std::string::npos);
    EXPECT_GT(alone.out.size(), 100000u);
    const ToolRun together =
        Convert(QStringList{"--jobs", "4"} + distance + QStringList{Path("GC_spread.db")});
    EXPECT_TRUE(together.out == alone.out);
    EXPECT_EQ(together.err, alone.err);

    // The nearest N and the orders: each piece's nearest chosen among again.
    // Many caches lie at the same places, so ties decide much.
    for (const QStringList& choice :
         {QStringList{"--nearest", "1000", "--sort", "distance"}, QStringList{"--nearest", "20000"},
          QStringList{"--sort", "route"}, QStringList{"--nearest", "777", "--sort", "route"}}) {
        const std::string what = choice.join(' ').toStdString();
        const ToolRun first =
            Convert(QStringList{"--jobs", "1"} + distance + choice + QStringList{Path("GC_spread.db")});
        ASSERT_EQ(first.status, 0) << what;
        const ToolRun four =
            Convert(QStringList{"--jobs", "4"} + distance + choice + QStringList{Path("GC_spread.db")});
        EXPECT_TRUE(four.out == first.out) << what;
        EXPECT_EQ(four.err, first.err) << what;
        if (choice.contains("1000")) {
            EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 1000) << what;
            EXPECT_NE(first.err.find("nicht unter den n\u00e4chsten N"), std::string::npos) << what;
        }
    }
}

// Several files on threads are one run as on one thread: the same output,
// failures with the same names and line numbers, the same summary, whatever
// the files' sizes, kinds, line breaks and errors, and however the files
// follow each other (the threads begin a file before the one before it is done).
TEST_F(ConvertToolTest, SeveralFilesOnThreadsGiveWhatOneThreadGives) {
    const auto records = [](int count, int from, const char* lineBreak) {
        std::string text;
        for (int i = from; i < from + count; ++i) {
            text += i % 997 == 0 ? "1,T,o,1,1,4x9," : "1,T,o,1,1,49." + std::to_string(i % 1000) + ",";
            text += "8.5,Multi,Large,W" + std::to_string(i) + lineBreak;
        }
        return text;
    };
    QStringList files;
    const auto file = [&](const char* name, const std::string& bytes) {
        Put(Path(name), bytes);
        files << Path(name);
    };
    file("GC_a.db", records(40000, 0, "\r\n"));
    file("GC_b.db", records(3, 40000, "\r\n"));  // converted on the main thread
    file("GC_c.db", records(30000, 50000, "\n"));
    file("GC_d.db", "");
    file("GC_e.db", records(25000, 90000, "\r"));                                           // CR alone
    file("GC_f.db", records(20000, 120000, "\r\n") + "1,T,o,1,1,49,8.5,Multi,Large,LAST");  // no final break
    file("GC_g.db", records(20000, 150000, "\r\n") + std::string(1, '\0') + records(20000, 0, "\r\n"));
    Put(Path("caches.gpx"), Bytes(QString(VELKOR_EXAMPLES) + "/GC_schwarzwald.gpx"));
    files << Path("caches.gpx");  // between exports: read otherwise
    file("GC_h.db", records(30000, 200000, "\r\n"));
    file("GC_i.db", records(30000, 300000, "\r\n"));
    for (const QStringList& settings :
         {QStringList{"--errors"}, QStringList{"--errors", "--format", "csv"},
          QStringList{"--nearest", "5000", "--near", "49.5,8.5"}, QStringList{"--unique"}}) {
        const std::string what = settings.join(' ').toStdString();
        const ToolRun one = Convert(QStringList{"--jobs", "1"} + settings + files);
        ASSERT_EQ(one.status, 0) << what << one.err;
        EXPECT_GT(one.out.size(), 1000u) << what;
        for (const char* jobs : {"2", "5"}) {
            const ToolRun many = Convert(QStringList{"--jobs", jobs} + settings + files);
            EXPECT_EQ(many.status, 0) << what;
            EXPECT_TRUE(many.out == one.out) << what << ", " << jobs << " jobs";
            EXPECT_EQ(many.err, one.err) << what << ", " << jobs << " jobs";
        }
    }
    // A refused file refuses the run on threads too, after the files before it.
    Put(Path("broken.gpx"), "<?xml version=\"1.0\"?><gpx><wpt lat=\"1\"");
    const QStringList refused = QStringList{Path("GC_a.db"), Path("broken.gpx"), Path("GC_h.db")};
    const ToolRun oneRefused = Convert(QStringList{"--jobs", "1", "--errors"} + refused);
    EXPECT_EQ(oneRefused.status, 1);
    const ToolRun manyRefused = Convert(QStringList{"--jobs", "4", "--errors"} + refused);
    EXPECT_EQ(manyRefused.status, 1);
    EXPECT_EQ(manyRefused.out, oneRefused.out);
    EXPECT_EQ(manyRefused.err, oneRefused.err);
}

// A threaded export holds no more than a bounded number of bytes, however
// large the input and however many the threads: its peak memory for a large
// input is that for a small one, within a margin (and, where no sanitizer
// adds its own, within 16 MB).
TEST_F(ConvertToolTest, ThreadsHoldBoundedMemory) {
    std::string big;
    for (int i = 0; big.size() < (48u << 20); ++i)
        big += "1,T,o,1,1,49." + std::to_string(i % 1000) + ",8.5,Multi,Large,W" + std::to_string(i) + "\r\n";
    Put(Path("GC_big.db"), big);
    Put(Path("GC_small.db"), big.substr(0, big.find('\n', 1 << 20) + 1));
    const auto peakKiB = [&](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // What the sanitizer holds back of freed memory is no memory of the converter's.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":quarantine_size_mb=0");
        process.setProcessEnvironment(environment);
        process.start(VELKOR_PEAK_MEMORY,
                      QStringList{VELKOR_CONVERT, "-q", "-o", Path("out.asc")} + arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 0);
        const QString said = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(said.startsWith("peak ")) << said.toStdString();
        return said.mid(5).trimmed().toLong();
    };
    for (const char* jobs : {"2", "32", "256"}) {
        const long small = peakKiB({"--jobs", jobs, Path("GC_small.db")});
        const long peak = peakKiB({"--jobs", jobs, Path("GC_big.db")});
        EXPECT_LT(peak, small + 16 * 1024) << jobs << " jobs: " << peak << " kB against " << small << " kB";
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(peak, 16 * 1024) << jobs << " jobs";
#endif
    }
}

}  // namespace

// The caches of the example around Freiburg (distances from GeodSolve) and
// along the example route; the export and the GPX file of the same caches
// keep the same ones.
TEST_F(ConvertToolTest, NearAPlaceAndAlongARoute) {
    const QString examples = VELKOR_EXAMPLES;
    const QString route = examples + "/schwarzwald_route.gpx";
    const auto ids = [](const std::string& out) {
        std::vector<std::string> found;
        for (std::size_t at = out.find("\"GC"); at != std::string::npos; at = out.find("\"GC", at + 1))
            found.push_back(out.substr(at + 1, 7));
        return found;
    };
    const struct {
        QStringList options;
        std::vector<std::string> ids;
        const char* leftOut;
    } cases[] = {
        {{"--near", "48.0,7.85", "--within", "25"},
         {"GC1A206", "GC1A378", "GC1A39D", "GC1A431", "GC1A456", "GC1A57E", "GC1A5C8"},
         "Ausgelassen: 32 wegen der Entfernung\n"},
        // GC1A32E lies 25757.391174 m away: at the distance to the millimetre, and just beyond.
        {{"--near", "48.0,7.85", "--within", "25.757391", "--types", "unknown"},
         {"GC1A32E", "GC1A431"},
         "Ausgelassen: 31 wegen der Entfernung, 6 wegen des Typs\n"},
        {{"--near", "48.0,7.85", "--within", "25.757390", "--types", "unknown"},
         {"GC1A431"},
         "Ausgelassen: 32 wegen der Entfernung, 6 wegen des Typs\n"},
        // The box first: what it leaves out never reaches the distance.
        {{"--near", "48.0,7.85", "--within", "25", "--lat-min", "48.0"},
         {"GC1A378", "GC1A39D", "GC1A57E", "GC1A5C8"},
         "Ausgelassen: 8 au\u00dferhalb des Gebiets, 27 wegen der Entfernung\n"},
        {{"--along", route, "--within", "5"},
         {"GC1A22B", "GC1A29A", "GC1A32E", "GC1A353", "GC1A39D"},
         "Ausgelassen: 34 wegen der Entfernung\n"},
        // Both: near the place and the route (GC1A206 is 15.3 km from the place).
        {{"--along", route, "--within", "15", "--near", "48.0,7.85"},
         {"GC1A39D", "GC1A431"},
         "Ausgelassen: 37 wegen der Entfernung\n"},
    };
    for (const auto& c : cases) {
        const std::string what = c.options.join(' ').toStdString();
        const ToolRun db = Convert(c.options + QStringList{examples + "/GC_schwarzwald.db"});
        EXPECT_EQ(db.status, 0) << what << db.err;
        EXPECT_EQ(ids(db.out), c.ids) << what;
        EXPECT_EQ(db.err.substr(db.err.find('\n') + 1), c.leftOut) << what;
        const ToolRun gpx = Convert(c.options + QStringList{examples + "/GC_schwarzwald.gpx"});
        EXPECT_EQ(gpx.out, db.out) << what;
    }
}

// A route is read in pieces as it comes, from a pipe too, and held no
// further than its points: a sparse file of 4 GB and /dev/zero are refused
// at their first byte, and 2,000 points back and forth over half the
// equator are a few boxes per segment, not four million pieces (which took
// a gigabyte). Every run's peak memory is measured by the system.
TEST_F(ConvertToolTest, ARouteIsReadInPiecesAndHeldAsItsPoints) {
    const QString route = QString(VELKOR_EXAMPLES) + "/schwarzwald_route.gpx";
    const QString file = QString(VELKOR_EXAMPLES) + "/GC_schwarzwald.db";
    const ToolRun named = Convert({"-q", "--along", route, "--within", "5", file});
    ASSERT_EQ(named.status, 0) << named.err;
    const ToolRun piped = Convert({"-q", "--along", "/dev/stdin", "--within", "5", file},
                                  QByteArray::fromStdString(Bytes(route)));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, named.out);

    QFile sparse(Path("sparse.gpx"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64{4} << 30));
    sparse.close();
    std::string backAndForth = "<gpx><trk><trkseg>";
    for (int i = 0; i < 2000; ++i)
        backAndForth += i % 2 ? "<trkpt lat='0' lon='179'/>" : "<trkpt lat='0' lon='0'/>";
    Put(Path("equator.gpx"), backAndForth + "</trkseg></trk></gpx>");
    const struct {
        QString route;
        int status;
        const char* says;
    } cases[] = {
        {Path("sparse.gpx"), 1, "Zeile 1, Spalte 1: ung\u00fcltiges Zeichen"},
        {"/dev/zero", 1, "Zeile 1, Spalte 1: ung\u00fcltiges Zeichen"},
        {Path("equator.gpx"), 0, ""},
    };
    for (const auto& c : cases) {
        const ToolRun run = Convert({"-q", "-o", Path("out.asc"), "--along", c.route, "--within", "5", file});
        EXPECT_EQ(run.status, c.status) << c.route.toStdString();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 300 * 1024) << "kB";
}

// The nearest N and the orders, from the export and from the GPX file of
// the same caches alike; several files are one choice.
TEST_F(ConvertToolTest, TheNearestInTheOrderAsked) {
    const QString examples = VELKOR_EXAMPLES;
    const QString route = examples + "/schwarzwald_route.gpx";
    const auto ids = [](const std::string& out) {
        std::vector<std::string> found;
        for (std::size_t at = out.find("\"GC"); at != std::string::npos; at = out.find("\"GC", at + 1))
            found.push_back(out.substr(at + 1, 7));
        return found;
    };
    const QStringList freiburg = {"--near", "48.0,7.85", "--within", "25"};
    const struct {
        QStringList options;
        std::vector<std::string> ids;
        const char* leftOut;
    } cases[] = {
        // By distance from the place (GeodSolve: 6.7, 13.3, 15.3 km ...).
        {freiburg + QStringList{"--sort", "distance"},
         {"GC1A431", "GC1A39D", "GC1A206", "GC1A378", "GC1A57E", "GC1A5C8", "GC1A456"},
         "Ausgelassen: 32 wegen der Entfernung\n"},
        // The nearest three, in input order.
        {freiburg + QStringList{"--nearest", "3"},
         {"GC1A206", "GC1A39D", "GC1A431"},
         "Ausgelassen: 32 wegen der Entfernung, 4 nicht unter den n\u00e4chsten N\n"},
        {freiburg + QStringList{"--nearest", "3", "--sort", "input"},
         {"GC1A206", "GC1A39D", "GC1A431"},
         "Ausgelassen: 32 wegen der Entfernung, 4 nicht unter den n\u00e4chsten N\n"},
        {freiburg + QStringList{"--nearest", "100", "--sort", "distance"},
         {"GC1A431", "GC1A39D", "GC1A206", "GC1A378", "GC1A57E", "GC1A5C8", "GC1A456"},
         "Ausgelassen: 32 wegen der Entfernung\n"},
        // Along the route from Freiburg north, and the two nearest to it in its order.
        {{"--along", route, "--within", "5", "--sort", "route"},
         {"GC1A39D", "GC1A32E", "GC1A22B", "GC1A29A", "GC1A353"},
         "Ausgelassen: 34 wegen der Entfernung\n"},
        {{"--along", route, "--within", "5", "--nearest", "2", "--sort", "route"},
         {"GC1A22B", "GC1A29A"},
         "Ausgelassen: 34 wegen der Entfernung, 3 nicht unter den n\u00e4chsten N\n"},
        // With the place too, nearest to the place.
        {{"--along", route, "--within", "15", "--near", "48.0,7.85", "--nearest", "1", "--sort", "route"},
         {"GC1A431"},
         "Ausgelassen: 37 wegen der Entfernung, 1 nicht unter den n\u00e4chsten N\n"},
    };
    for (const auto& c : cases) {
        const std::string what = c.options.join(' ').toStdString();
        const ToolRun db = Convert(c.options + QStringList{examples + "/GC_schwarzwald.db"});
        EXPECT_EQ(db.status, 0) << what << db.err;
        EXPECT_EQ(ids(db.out), c.ids) << what;
        EXPECT_EQ(db.err.substr(db.err.find('\n') + 1), c.leftOut) << what;
        const ToolRun gpx = Convert(c.options + QStringList{examples + "/GC_schwarzwald.gpx"});
        EXPECT_EQ(gpx.out, db.out) << what;
    }
    // Two files are one choice: of each cache's two lines, as near, the
    // export's comes first, and three lines in all go out.
    const ToolRun both =
        Convert(freiburg + QStringList{"--nearest", "3", "--sort", "distance",
                                       examples + "/GC_schwarzwald.db", examples + "/GC_schwarzwald.gpx"});
    EXPECT_EQ(ids(both.out), (std::vector<std::string>{"GC1A431", "GC1A431", "GC1A39D"}));
    EXPECT_EQ(both.err.substr(both.err.find('\n') + 1),
              "Ausgelassen: 64 wegen der Entfernung, 11 nicht unter den n\u00e4chsten N\n");
    // With --unique, a repeat is a repeat of a cache chosen from or not.
    const ToolRun once =
        Convert(freiburg + QStringList{"--nearest", "3", "--unique", examples + "/GC_schwarzwald.db",
                                       examples + "/GC_schwarzwald.gpx"});
    EXPECT_EQ(ids(once.out), (std::vector<std::string>{"GC1A206", "GC1A39D", "GC1A431"}));
    EXPECT_EQ(
        once.err.substr(once.err.find('\n') + 1),
        "Ausgelassen: 64 wegen der Entfernung, 7 als Wiederholung, 4 nicht unter den n\u00e4chsten N\n");
    // A cache's own waypoints follow it where it is chosen, and go with it where not.
    const ToolRun parking =
        Convert({"--with", "parking", "--near", "48.4,8.4", "--within", "200", "--nearest", "2", "--sort",
                 "distance", kData + "/gpx/parking_pocket_query.zip"});
    EXPECT_EQ(parking.out,
              "8.4000000,48.4000000,\"GCLEFT1;Even;Othe;Left Out Event\"\r\n"
              "8.4010000,48.4010000,\"PKLEFT1;Park;Othe;Left Out Event\"\r\n"
              "8.3000000,48.3000000,\"GCNONE1;Trad;Micr;No Parking\"\r\n");
    EXPECT_EQ(parking.err.substr(parking.err.find('\n') + 1),
              "Ausgelassen: 2 nicht unter den n\u00e4chsten N\n");
}

TEST_F(ConvertToolTest, PlacesDistancesAndRoutesThatAreRefused) {
    Put(Path("no_route.gpx"), "<gpx xmlns='http://www.topografix.com/GPX/1/1'><wpt lat='1' lon='2'/></gpx>");
    Put(Path("bad_point.gpx"), "<gpx><rte><rtept lat='91' lon='2'/></rte></gpx>");
    Put(Path("doctype.gpx"), "<!DOCTYPE gpx [<!ENTITY e 'x'>]><gpx><trk><trkseg/></trk></gpx>");
    const QString file = kData + "/GC_sample.db";
    const struct {
        QStringList arguments;
        int status;
        const char* says;
    } cases[] = {
        {{"--near", "48.0", file}, 2, "--near verlangt LAT,LON (Breite,L\u00e4nge)"},
        {{"--near", "48.0,190", file}, 2, "Die L\u00e4nge muss zwischen -180 und 180 liegen"},
        {{"--near", "x,8", file}, 2, "'x' ist kein g\u00fcltiger Gleitkommawert"},
        {{"--near", "48,8", "--within", "-1", file}, 2, "Die Entfernung muss zwischen 0 und 5000 km liegen"},
        {{"--near", "48,8", "--within", "1,5", file}, 2, "'1,5' ist kein g\u00fcltiger Gleitkommawert"},
        {{"--within", "3", file}, 2, "--within verlangt --near oder --along"},
        {{"--along", "", file}, 2, "--along verlangt einen Dateinamen"},
        {{"--along", Path("none.gpx"), file}, 1, "kann nicht ge\u00f6ffnet werden"},
        {{"--along", Path("no_route.gpx"), file}, 1, "enth\u00e4lt keine Route und keinen Track"},
        {{"--along", Path("bad_point.gpx"), file}, 1, "lat=\"91\" ist keine Breite"},
        {{"--along", Path("doctype.gpx"), file}, 1, "ist keine g\u00fcltige GPX-Datei"},
        {{"--along", file, file}, 1, "ist keine g\u00fcltige GPX-Datei"},
        {{"--near", "48,8", "--nearest", "0", file}, 2, "Die Anzahl muss zwischen 1 und 1000000 liegen"},
        {{"--near", "48,8", "--nearest", "1000001", file},
         2,
         "Die Anzahl muss zwischen 1 und 1000000 liegen"},
        {{"--near", "48,8", "--nearest", "", file}, 2, "'' ist kein g\u00fcltiger Integerwert"},
        {{"--near", "48,8", "--nearest", "x", file}, 2, "'x' ist kein g\u00fcltiger Integerwert"},
        {{"--nearest", "5", file}, 2, "--nearest verlangt --near oder --along"},
        {{"--sort", "distance", file}, 2, "--sort distance verlangt --near oder --along"},
        {{"--near", "48,8", "--sort", "route", file}, 2, "--sort route verlangt --along"},
        {{"--near", "48,8", "--sort", "north", file},
         2,
         "unbekannte Reihenfolge 'north' (input, distance oder route)"},
    };
    for (const auto& c : cases) {
        Put(Path("out.asc"), "kept");
        const ToolRun run = Convert(QStringList{"-o", Path("out.asc")} + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Bytes(Path("out.asc")), "kept");
    }
}

namespace {

// What a GPX tells beyond the fields: a cache manager's file, a phone app's
// and opencaching's, whose listings repeat two of the manager's caches.
TEST_F(ConvertToolTest, WhatAGeocacherKnowsChoosesAndCommentsCaches) {
    const QString gsak = kData + "/gpx/facts_gsak.gpx", app = kData + "/gpx/facts_cgeo.gpx",
                  oc = kData + "/gpx/facts_opencaching.gpx";
    const struct {
        QStringList arguments;
        const char* out;
        const char* leftOut;  // the summary's second line
    } cases[] = {
        // Switched off, the new facts change nothing.
        {{gsak},
         "8.1010000,48.1010000,\"GCF001;Trad;Smal;Old Mill\"\r\n"
         "8.2020000,48.2020000,\"GCF002;Unkn;Micr;Riddle of the Sphinx\"\r\n"
         "8.3030000,48.3030000,\"GCF003;Unkn;Regu;Unsolved Puzzle\"\r\n"
         "8.4040000,48.4040000,\"GCF004;Mult;Regu;No Facts Multi\"\r\n",
         ""},
        {{"--comment", "waypoint,text,dt,hint,marks", "--max-chars", "8", gsak},
         "8.1010000,48.1010000,\"GCF001;Old Mill;1.5/2;under th\"\r\n"
         "8.2020000,48.2020000,\"GCF002;Riddle o;4/1.5;magnetic;solved,disabled\"\r\n"
         "8.3030000,48.3030000,\"GCF003;Unsolved;5/4.5\"\r\n"
         "8.4040000,48.4040000,\"GCF004;No Facts\"\r\n",
         ""},
        // The budget shortens the name, never the ID and the D/T.
        {{"--comment", "waypoint,text,dt", "--max-comment", "16", gsak},
         "8.1010000,48.1010000,\"GCF001;Old;1.5/2\"\r\n"
         "8.2020000,48.2020000,\"GCF002;Rid;4/1.5\"\r\n"
         "8.3030000,48.3030000,\"GCF003;Uns;5/4.5\"\r\n"
         "8.4040000,48.4040000,\"GCF004;No Facts \"\r\n",
         ""},
        // A character of two UTF-8 bytes is one of the code page: the cut
        // keeps it whole or leaves it out.
        {{"--comment", "waypoint,text,dt", "--max-comment", "14", "--near", "48.42346,8.39028", "--within",
          "0", kData + "/../../examples/GC_schwarzwald.gpx"},
         "8.3902800,48.4234600,\"GC1A29A;M\xFC;5/1\"\r\n",
         "Ausgelassen: 38 wegen der Entfernung\n"},
        {{"--skip", "unsolved", "--types", "all", gsak, app},
         "8.1010000,48.1010000,\"GCF001;Trad;Smal;Old Mill\"\r\n"
         "8.2020000,48.2020000,\"GCF002;Unkn;Micr;Riddle of the Sphinx\"\r\n"
         "8.4040000,48.4040000,\"GCF004;Mult;Regu;No Facts Multi\"\r\n"
         "7.5000000,47.5000000,\"GCC001;Unkn;Smal;Solved in the App\"\r\n",
         "Ausgelassen: 3 als ungel\u00f6st\n"},
        {{"--difficulty", "1-4", "--terrain", "-2", gsak},
         "8.1010000,48.1010000,\"GCF001;Trad;Smal;Old Mill\"\r\n"
         "8.2020000,48.2020000,\"GCF002;Unkn;Micr;Riddle of the Sphinx\"\r\n",
         "Ausgelassen: 1 wegen D/T, Datum oder Favoriten, 1 ohne D/T, Datum oder Favoriten\n"},
        {{"--placed-after", "2012-03-04", "--min-favourites", "10", gsak},
         "8.3030000,48.3030000,\"GCF003;Unkn;Regu;Unsolved Puzzle\"\r\n",
         "Ausgelassen: 2 wegen D/T, Datum oder Favoriten, 1 ohne D/T, Datum oder Favoriten\n"},
        // A cache listed on two sites is one, whichever comes first.
        {{"--unique", "--comment", "waypoint", gsak, oc},
         "8.1010000,48.1010000,\"GCF001;\"\r\n8.2020000,48.2020000,\"GCF002;\"\r\n"
         "8.3030000,48.3030000,\"GCF003;\"\r\n8.4040000,48.4040000,\"GCF004;\"\r\n"
         "9.0000000,49.0000000,\"OC0009;\"\r\n",
         "Ausgelassen: 2 als Wiederholung\n"},
        {{"--unique", "--comment", "waypoint", oc, gsak},
         "8.1010000,48.1010000,\"OC0001;\"\r\n8.4040000,48.4040000,\"OC0004;\"\r\n"
         "9.0000000,49.0000000,\"OC0009;\"\r\n8.2020000,48.2020000,\"GCF002;\"\r\n"
         "8.3030000,48.3030000,\"GCF003;\"\r\n",
         "Ausgelassen: 2 als Wiederholung\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Convert(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, 0) << shown << run.err;
        EXPECT_EQ(run.out, c.out) << shown;
        const std::size_t summaryEnd = run.err.find('\n');
        EXPECT_EQ(run.err.substr(summaryEnd + 1), c.leftOut) << shown;
    }
}

// A pocket query's caches and its -wpts.gpx file: one cache with a parking
// place and a stage, one with two parking places, a reference point and a
// trailhead, one with none, and an event (left out here) with one.
TEST_F(ConvertToolTest, ACachesOwnWaypointsFollowItFromWhicheverFileTheyCome) {
    const QString caches = kData + "/gpx/parking.gpx", wpts = kData + "/gpx/parking-wpts.gpx",
                  archive = kData + "/gpx/parking_pocket_query.zip",
                  parent = kData + "/gpx/parking_parent.gpx";
    const QStringList types{"--types", "traditional,multi"};
    const std::string one = "8.1000000,48.1000000,\"GC37T0H;Trad;Smal;One Parking\"\r\n",
                      onePark = "8.1010000,48.1010000,\"PK37T0H;Park;Smal;One Parking\"\r\n",
                      oneStage = "8.1020000,48.1020000,\"S137T0H;Stag;Smal;One Parking\"\r\n",
                      two = "8.2000000,48.2000000,\"GC2PARK;Mult;Regu;Two Parkings\"\r\n",
                      twoPark =
                          "8.2010000,48.2010000,\"PK2PARK;Park;Regu;Two Parkings\"\r\n"
                          "8.2020000,48.2020000,\"P22PARK;Park;Regu;Two Parkings\"\r\n",
                      twoRest =
                          "8.2030000,48.2030000,\"RP2PARK;Refe;Regu;Two Parkings\"\r\n"
                          "8.2040000,48.2040000,\"TH2PARK;Trai;Regu;Two Parkings\"\r\n",
                      none = "8.3000000,48.3000000,\"GCNONE1;Trad;Micr;No Parking\"\r\n";
    const struct {
        QStringList arguments;
        std::string out;
    } cases[] = {
        // Without --with the -wpts.gpx file adds nothing.
        {types + QStringList{caches, wpts}, one + two + none},
        {types + QStringList{"--with", "parking", caches, wpts}, one + onePark + two + twoPark + none},
        {types + QStringList{"--with", "parking", wpts, caches}, one + onePark + two + twoPark + none},
        {types + QStringList{"--with", "parking", archive}, one + onePark + two + twoPark + none},
        {types + QStringList{"--with", "parking,stages,reference,trailhead", archive},
         one + onePark + oneStage + two + twoPark + twoRest + none},
        // At its (first) parking place instead; the second one still follows.
        {types + QStringList{"--parking-instead", archive},
         "8.1010000,48.1010000,\"GC37T0H;Trad;Smal;One Parking\"\r\n"
         "8.2010000,48.2010000,\"GC2PARK;Mult;Regu;Two Parkings\"\r\n" +
             none},
        {types + QStringList{"--parking-instead", "--with", "parking", archive},
         "8.1010000,48.1010000,\"GC37T0H;Trad;Smal;One Parking\"\r\n"
         "8.2010000,48.2010000,\"GC2PARK;Mult;Regu;Two Parkings\"\r\n"
         "8.2020000,48.2020000,\"P22PARK;Park;Regu;Two Parkings\"\r\n" +
             none},
        // A manager names the parent, before the cache itself.
        {{"--with", "parking", "--comment", "waypoint,type", parent},
         "7.9500000,47.9500000,\"GCPAR01;Trad;\"\r\n7.9000000,47.9000000,\"PARKING-A;Park;\"\r\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Convert(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, 0) << shown << run.err;
        EXPECT_EQ(run.out, c.out) << shown;
    }
    // A -wpts.gpx file whose waypoints are attached is no file without caches.
    EXPECT_EQ(Convert(types + QStringList{"--with", "parking", caches, wpts}).err.find("no geocache"),
              std::string::npos);
    const ToolRun unknown = Convert({"--with", "parking,car", caches});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unbekannte Art von Wegpunkt 'car'"), std::string::npos);
}

// A device's categories: the type's, but disabled caches, solved mysteries
// and a cache's own waypoints each in one of their own.
TEST_F(ConvertToolTest, DisabledCachesSolvedMysteriesAndParkingPlacesHaveCategoriesOfTheirOwn) {
    const ToolRun run = Convert({"-q", "--format", "gpx", "--with", "parking", "--types", "all",
                                 kData + "/gpx/facts_gsak.gpx", kData + "/gpx/facts_cgeo.gpx",
                                 kData + "/gpx/parking_pocket_query.zip"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> categories;
    for (std::size_t at = 0; (at = run.out.find("<gpxx:Category>", at)) != std::string::npos;) {
        at += 15;
        categories.push_back(run.out.substr(at, run.out.find('<', at) - at));
    }
    EXPECT_EQ(categories,
              (std::vector<std::string>{"Traditional Cache", "Disabled Cache", "Unknown Cache", "Multi-cache",
                                        "Solved Mystery", "Mystery Cache", "Unknown Cache",
                                        "Traditional Cache", "Parking Area", "Multi-cache", "Parking Area",
                                        "Parking Area", "Traditional Cache", "Event Cache", "Parking Area"}));
}

TEST_F(ConvertToolTest, ChoicesByFactsThatDoNotReadAreUsageErrors) {
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"--difficulty", "6"}, "'6' ist keine g\xC3\xBCltige Schwierigkeit (von 1 bis 5, etwa 1-2.5)"},
        {{"--terrain", "4-2"}, "'4-2' ist kein g\xC3\xBCltiges Gel\xC3\xA4nde (von 1 bis 5, etwa 1-2.5)"},
        {{"--placed-after", "2019-02-29"}, "'2019-02-29' ist kein g\xC3\xBCltiges Datum (JJJJ-MM-TT)"},
        {{"--min-favourites", "-1"}, "'-1' ist keine g\xC3\xBCltige Anzahl von Favoritenpunkten"},
        {{"--max-comment", "x"}, "'x' ist keine g\xC3\xBCltige L\xC3\xA4nge des Kommentars"},
        {{"--skip", "solved"}, "unbekannter Status 'solved'"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Convert(c.arguments + QStringList{Path("nothing.gpx")});
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("velkor-convert: ") + c.message);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
