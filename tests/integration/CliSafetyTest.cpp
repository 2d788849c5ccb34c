// varnoth-cli against hostile and careless input: passwords that must not
// be printed or typed on the command line, server text that must not drive
// the terminal, listings without end, interrupted runs, the options file
// under the command line, and the usage lines.
#include "CliRun.h"
#include "FakeFtpServer.h"
#include "FtpServers.h"
#include "SocksServers.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions perms = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QFile::setPermissions(path, perms ? perms : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString fakeUrl(const FakeFtpServer& s, const QString& login = {})
{
    return "ftp://" + (login.isEmpty() ? QString() : login + "@") + "127.0.0.1:" + QString::number(s.port()) + "/";
}

// The USER and PASS lines the server received since `from`.
QStringList loginLines(const FakeFtpServer& s, qsizetype from)
{
    QStringList out;
    for (const QString& c : s.commands().mid(from))
        if (c.startsWith("USER ") || c.startsWith("PASS "))
            out << c;
    return out;
}

QByteArray listing(qint64 bytes)
{
    const QByteArray line = "-rw-r--r--   1 owner  group   4096 Jan 12 10:00 a-file-with-a-long-name.txt\r\n";
    QByteArray out;
    out.reserve(bytes + line.size());
    while (out.size() < bytes)
        out += line;
    return out;
}

} // namespace

TEST(CliSafety, UsageLinesNameTheCommandNotThePath)
{
    CliEnv cli;
    const struct {
        const char* command;
        const char* usage;
    } rows[] = {
        {"ls", "Usage: varnoth-cli ls [options] URL\n"},
        {"get", "Usage: varnoth-cli get [options] URL [LOCAL]\n"},
        {"put", "Usage: varnoth-cli put [options] LOCAL URL\n"},
        {"parse", "Usage: varnoth-cli parse [options] FILE\n"},
        {"sites", "Usage: varnoth-cli sites [options]\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const CliResult r = runCliServing({row.command, "--help"}, cli.env());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(row.usage)) << r.out.left(200).constData();
    }
    const CliResult get = runCliServing({"get", "--help"}, cli.env());
    for (const char* text : {"VARNOTH_PASSWORD", "--netrc-file", "--max-listing", "426 Timeout", "no limit"})
        EXPECT_TRUE(get.out.contains(text)) << text;
}

TEST(CliSafety, UrlPasswordsAreMaskedInEveryMessage)
{
    CliEnv cli;
    const QStringList urls{
        "ftp://alice:Secret@127.0.0.1:99999/x",      // bad port
        "ftp://alice:Secret@/x",                     // no host
        "http://alice:Secret@example.org/x",         // not ftp
        "ftp://alice:Sec@ret@127.0.0.1:0/x",         // '@' inside the password
    };
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        const CliResult r = runCliServing({"get", url}, cli.env());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_FALSE(r.err.contains("Secret") || r.err.contains("Sec@ret")) << r.err.constData();
        EXPECT_TRUE(r.err.contains("alice:****@")) << r.err.constData();
    }
}

// The password's sources in order: the URL (or --password), VARNOTH_PASSWORD,
// the netrc file; a netrc entry also names the user when nothing else does.
TEST(CliSafety, PasswordComesFromUrlThenEnvironmentThenNetrc)
{
    CliEnv cli;
    FakeFtpServer srv;
    srv.setTransfer("LIST", FakeFtpServer::Transfer{"-rw-r--r-- 1 o g 1 Jan 1 10:00 f\r\n"});
    QTemporaryDir tmp;
    const QString netrc = tmp.filePath("netrc");
    writeFile(netrc, "# logins\nmachine example.org login x password y\n"
                     "machine 127.0.0.1\n  login alice\n  password \"from netrc\"\n"
                     "macdef init\nmachine 127.0.0.1 login mallory password macro\n\n"
                     "default login guest password dflt\n");
    const QString env = "VARNOTH_PASSWORD=from-env";
    const QStringList withNetrc{"--netrc-file", netrc};
    const struct {
        const char* name;
        QStringList args;
        QStringList env;
        QStringList login;
    } rows[] = {
        {"URL first", QStringList{"ls", fakeUrl(srv, "alice:from-url")} + withNetrc, {env},
         {"USER alice", "PASS from-url"}},
        {"--password first", QStringList{"ls", "--password", "typed", fakeUrl(srv, "alice")} + withNetrc, {env},
         {"USER alice", "PASS typed"}},
        {"environment before netrc", QStringList{"ls", fakeUrl(srv, "alice")} + withNetrc, {env},
         {"USER alice", "PASS from-env"}},
        {"netrc for a named user", QStringList{"ls", fakeUrl(srv, "alice")} + withNetrc, {},
         {"USER alice", "PASS from netrc"}},
        {"netrc names the user", QStringList{"ls", fakeUrl(srv)} + withNetrc, {},
         {"USER alice", "PASS from netrc"}},
        {"another user takes the default entry", QStringList{"ls", fakeUrl(srv, "guest")} + withNetrc, {},
         {"USER guest", "PASS dflt"}},
        {"no netrc, no user: anonymous", QStringList{"ls", fakeUrl(srv)}, {env},
         {"USER anonymous", "PASS anonymous@"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype before = srv.commands().size();
        const CliResult r = runCliServing(row.args, cli.env(row.env));
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(loginLines(srv, before), row.login);
    }

    // ~/.netrc is read without being named, but not when others may read it.
    writeFile(cli.home() + "/.netrc", "machine 127.0.0.1 login bob password home-netrc\n");
    qsizetype before = srv.commands().size();
    CliResult r = runCliServing({"ls", fakeUrl(srv)}, cli.env());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(loginLines(srv, before), QStringList({"USER bob", "PASS home-netrc"}));

    QFile::setPermissions(cli.home() + "/.netrc", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    before = srv.commands().size();
    r = runCliServing({"ls", fakeUrl(srv)}, cli.env());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(loginLines(srv, before), QStringList({"USER anonymous", "PASS anonymous@"}));
    EXPECT_TRUE(r.err.contains("ignoring") && r.err.contains("chmod 600")) << r.err.constData();

    r = runCliServing({"ls", "--netrc-file", tmp.filePath("missing"), fakeUrl(srv)}, cli.env());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("cannot read the netrc file")) << r.err.constData();
}

// A real server and the login from a netrc file, with no password anywhere
// on the command line.
TEST(CliSafety, NetrcLoginAgainstPyftpdlib)
{
    CliEnv cli;
    testftp::FtpServer srv;
    QString error;
    ASSERT_TRUE(srv.startPyftpdlib(&error)) << error.toStdString();
    writeFile(QDir(srv.dataDir()).filePath("only-for-alice.txt"), "x");
    writeFile(cli.home() + "/.netrc", QStringLiteral("machine 127.0.0.1 login %1 password %2\n")
                                          .arg(srv.user(), srv.password()).toUtf8());
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(srv.port());
    CliResult r = runCliServing({"ls", "-v", url}, cli.env());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("only-for-alice.txt")) << r.out.constData();
    EXPECT_TRUE(r.err.contains(("> USER " + srv.user()).toUtf8())) << r.err.constData();
    EXPECT_FALSE(r.err.contains(srv.password().toUtf8()));

    // The environment variable with a wrong password wins over the netrc file.
    r = runCliServing({"ls", "ftp://" + srv.user() + "@127.0.0.1:" + QString::number(srv.port()) + "/"},
               cli.env({"VARNOTH_PASSWORD=not-the-password"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("530")) << r.err.constData();
}

// Escape sequences in server text are shown, never sent to the terminal; the
// listing on stdout is data and stays byte for byte.
TEST(CliSafety, HostileServerTextIsShownNotObeyed)
{
    CliEnv cli;
    FakeFtpServer srv;
    srv.setBanner("220-\x1b]0;owned\x07Welcome\r\n220 \x1b[2J\x1b[H ready \x9b" "31m\r\n");
    const QByteArray data = "-rw-r--r-- 1 o g 1 Jan 1 10:00 \x1b[31mred\x1b[0m\r\n";
    srv.setTransfer("LIST", FakeFtpServer::Transfer{data});
    srv.on("RETR", "550 \x1b[41mno such file\x1b[0m \xc2\x9b" "2J");

    const CliResult ls = runCliServing({"ls", "-v", fakeUrl(srv)}, cli.env());
    ASSERT_EQ(ls.exitCode, 0) << ls.err.constData();
    EXPECT_EQ(ls.out, data);
    EXPECT_TRUE(ls.err.contains("^[]0;owned^GWelcome")) << ls.err.constData();
    EXPECT_TRUE(ls.err.contains("^[[2J^[[H ready \\x9b31m")) << ls.err.constData();

    QTemporaryDir tmp;
    const CliResult get = runCliServing({"get", fakeUrl(srv) + "f", tmp.filePath("f")}, cli.env());
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_TRUE(get.err.contains("550 ^[[41mno such file^[[0m \\x9b2J")) << get.err.constData();

    for (const QByteArray& err : {ls.err, get.err}) {
        for (const char c : {'\x1b', '\x07', '\x9b'})
            EXPECT_FALSE(err.contains(c)) << int(c);
        EXPECT_FALSE(err.contains("\xc2\x9b"));
    }
}

// A listing larger than the limit fails with the limit named; the limit comes
// from options.ftp unless the command line gives one.
TEST(CliSafety, ListingStopsAtTheLimit)
{
    CliEnv cli;
    FakeFtpServer srv;
    const QByteArray big = listing(3 * 1024 * 1024 + 17);
    srv.setTransfer("LIST", FakeFtpServer::Transfer{big});
    QTemporaryDir programDir;
    writeFile(programDir.filePath("options.ftp"), "[Common]\nMaxListingMB=1\n");
    const QByteArray stopped = "426 Listing stopped: it is larger than the limit of 1048576 bytes";

    CliResult r = runCliServing({"ls", "--max-listing", "1", fakeUrl(srv)}, cli.env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(stopped)) << r.err.constData();
    EXPECT_LE(r.out.size(), 1024 * 1024);

    r = runCliServing({"ls", "--program-dir", programDir.path(), fakeUrl(srv)}, cli.env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(stopped)) << r.err.constData();

    r = runCliServing({"ls", "--program-dir", programDir.path(), "--max-listing", "0", fakeUrl(srv)}, cli.env());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, big);

    r = runCliServing({"ls", fakeUrl(srv)}, cli.env()); // the default limit is far above this listing
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, big);

    r = runCliServing({"ls", "--max-listing", "-1", fakeUrl(srv)}, cli.env());
    EXPECT_EQ(r.exitCode, 2);
}

// ls writes the listing to stdout as it arrives; a run stopped by a signal in
// the middle leaves no file anywhere behind.
TEST(CliSafety, InterruptedListingLeavesNothingBehind)
{
    CliEnv cli;
    FakeFtpServer srv;
    const QByteArray part = listing(2 * 1024 * 1024);
    FakeFtpServer::Transfer endless{part};
    endless.noFinal = true; // the data arrives, the end of the transfer never does
    srv.setTransfer("LIST", endless);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        QTemporaryDir tmpdir, workdir;
        QProcess p;
        p.setProcessEnvironment(cli.env({"TMPDIR=" + tmpdir.path(), "VARNOTH_PROGRAM_DIR=" + workdir.path()}));
        p.setWorkingDirectory(workdir.path());
        p.start(cliPath(), {"ls", fakeUrl(srv)});
        // The pid is taken while the process surely runs: a pid of 0 would
        // signal this whole process group (the test runner included).
        ASSERT_TRUE(p.waitForStarted(30000));
        const pid_t pid = pid_t(p.processId());
        ASSERT_GT(pid, 0);
        QByteArray out;
        ASSERT_TRUE(testenv::waitFor(
            [&] {
                out += p.readAllStandardOutput();
                return out.size() >= part.size() || p.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_EQ(out, part);
        ASSERT_EQ(p.state(), QProcess::Running); // still waiting for the end of the listing
        ::kill(pid, sig);
        ASSERT_TRUE(testenv::waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        const auto entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
        EXPECT_EQ(QDir(tmpdir.path()).entryList(entries), QStringList());
        EXPECT_EQ(QDir(workdir.path()).entryList(entries), QStringList());
    }
}

// dante refusing a wrong SOCKS 5 password: the line names the cause and keeps
// the number.
TEST(CliSafety, WrongSocks5PasswordNamesTheCause)
{
    CliEnv cli;
    testftp::FtpServer srv;
    QString error;
    ASSERT_TRUE(srv.startPyftpdlib(&error)) << error.toStdString();
    testsocks::SocksServer dante;
    if (!testsocks::SocksServer::ensureDanteUser(&error) || !dante.startDante(true, &error)) {
        if (testenv::underCi())
            FAIL() << error.toStdString();
        GTEST_SKIP() << error.toStdString();
    }
    const QString url = QStringLiteral("ftp://%1:%2@127.0.0.1:%3/").arg(srv.user(), srv.password()).arg(srv.port());
    const QStringList via{"--socks5", "127.0.0.1:" + QString::number(dante.port()), "--socks-user",
                          testsocks::SocksServer::danteUser()};
    CliResult r = runCliServing(QStringList{"ls"} + via + QStringList{"--socks-password", "not-the-password", url}, cli.env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("500 SOCKS authentication failed (Winsock error #20015)")) << r.err.constData();

    r = runCliServing(QStringList{"ls"} + via + QStringList{"--socks-password", testsocks::SocksServer::dantePassword(), url},
               cli.env());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
}

// options.ftp chooses the route (here a SOCKS server nobody listens on); the
// command line replaces it.
TEST(CliSafety, CommandLineOverridesTheOptionsFile)
{
    CliEnv cli;
    testftp::FtpServer srv;
    QString error;
    ASSERT_TRUE(srv.startPyftpdlib(&error)) << error.toStdString();
    testsocks::SocksServer dante;
    ASSERT_TRUE(dante.startDante(false, &error)) << error.toStdString();
    QTemporaryDir programDir;
    writeFile(programDir.filePath("options.ftp"),
              QStringLiteral("[Common]\nConnectionType=4\nTimeOut=0\n[Socks]\nServer=127.0.0.1\nPort=%1\n")
                  .arg(testenv::freePort())
                  .toUtf8());
    const QString url = QStringLiteral("ftp://%1:%2@127.0.0.1:%3/").arg(srv.user(), srv.password()).arg(srv.port());
    const QStringList withOptions{"ls", "--program-dir", programDir.path()};

    CliResult r = runCliServing(withOptions + QStringList{url}, cli.env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Winsock error #10061")) << r.err.constData();

    r = runCliServing(withOptions + QStringList{"--socks5", "127.0.0.1:" + QString::number(dante.port()), url}, cli.env());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
}
