// varnoth-cli ls, get and put end to end against real servers: exit status,
// stderr and the files on both sides.
#include "CliRun.h"
#include "FtpServers.h"
#include "SocksServers.h"
#include "settings/Globals.h"
#include "sites/SiteLine.h"
#include "sites/SiteListFile.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray pattern(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}

QString url(const testftp::FtpServer& s, const QString& path, bool withLogin = true)
{
    const QString login = withLogin ? s.user() + ":" + s.password() + "@" : QString();
    return "ftp://" + login + "127.0.0.1:" + QString::number(s.port()) + "/" + path;
}

} // namespace

TEST(CliTransfer, GetPutLsAgainstPyftpdlibInBothModes)
{
    testftp::FtpServer srv;
    QString error;
    ASSERT_TRUE(srv.startPyftpdlib(&error)) << error.toStdString();
    QTemporaryDir tmp;
    const QByteArray content = pattern(1500000);
    putFile(tmp.filePath("local.bin"), content);
    for (const QStringList& mode : {QStringList(), QStringList{"--active"}}) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        // A name with a space and non-ASCII letters, percent-encoded in the URL.
        CliResult r = runCli(QStringList{"put"} + mode + QStringList{tmp.filePath("local.bin"), url(srv, "d%C3%A9j%C3%A0%20vu.bin")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(fileBytes(QDir(srv.dataDir()).filePath(QString::fromUtf8("déjà vu.bin"))), content);

        r = runCli(QStringList{"get"} + mode + QStringList{url(srv, "d%C3%A9j%C3%A0%20vu.bin"), tmp.filePath("back.bin")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(fileBytes(tmp.filePath("back.bin")), content);

        r = runCli(QStringList{"ls"} + mode + QStringList{url(srv, "")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.out.contains("déjà vu.bin")) << r.out.constData();
    }
}

TEST(CliTransfer, ResumeAndVerboseDialogueHidesThePassword)
{
    testftp::FtpServer srv;
    QString error;
    ASSERT_TRUE(srv.startPyftpdlib(&error)) << error.toStdString();
    QTemporaryDir tmp;
    const QByteArray content = pattern(800000);
    putFile(QDir(srv.dataDir()).filePath("big.bin"), content);
    putFile(tmp.filePath("big.bin"), content.left(300000));
    CliResult r = runCli({"get", "-v", "--resume", "--user", srv.user(), "--password", srv.password(),
                          url(srv, "big.bin", false), tmp.filePath("big.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileBytes(tmp.filePath("big.bin")), content);
    EXPECT_TRUE(r.err.contains("> REST 300000"));
    EXPECT_TRUE(r.err.contains("> PASS ****"));
    EXPECT_FALSE(r.err.contains(srv.password().toUtf8()));

    // Upload resume: the server holds the first part.
    putFile(QDir(srv.dataDir()).filePath("up.bin"), content.left(123456));
    putFile(tmp.filePath("up.bin"), content);
    r = runCli({"put", "--resume", tmp.filePath("up.bin"), url(srv, "up.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileBytes(QDir(srv.dataDir()).filePath("up.bin")), content);
}

TEST(CliTransfer, FailuresExitNonZeroWithTheServersLine)
{
    testftp::FtpServer srv;
    QString error;
    ASSERT_TRUE(srv.startVsftpd(&error) || srv.startPyftpdlib(&error)) << error.toStdString();
    QTemporaryDir tmp;
    CliResult r = runCli({"get", url(srv, srv.remotePrefix() + "missing.bin"), tmp.filePath("m")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("550")) << r.err.constData();

    r = runCli({"ls", QStringLiteral("ftp://nobody:wrong@127.0.0.1:%1/").arg(srv.port())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("530")) << r.err.constData();

    r = runCli({"get", QStringLiteral("ftp://127.0.0.1:%1/x").arg(testenv::freePort()), tmp.filePath("x")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Winsock error #10061")) << r.err.constData();

    r = runCli({"put", tmp.filePath("does-not-exist"), url(srv, srv.remotePrefix())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Unable to open local file")) << r.err.constData();

    r = runCli({"get", "http://example.org/x"});
    EXPECT_EQ(r.exitCode, 2);

    r = runCli({"get", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--active", "--ascii", "--resume", "--proxy", "--socks4", "--socks4a", "--socks5",
                               "--socks-user", "--socks-password", "--timeout", "--verbose", "--user", "--password"})
        EXPECT_TRUE(r.out.contains(option)) << option;
}

TEST(CliTransfer, VsftpdActiveUploadAndPassiveDownload)
{
    testftp::FtpServer srv;
    QString error;
    if (!srv.startVsftpd(&error)) {
        if (testenv::underCi())
            FAIL() << error.toStdString();
        GTEST_SKIP() << error.toStdString();
    }
    QTemporaryDir tmp;
    const QByteArray content = pattern(2000000);
    putFile(tmp.filePath("v.bin"), content);
    CliResult r = runCli({"put", "--active", tmp.filePath("v.bin"), url(srv, "pub/")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileBytes(QDir(srv.dataDir()).filePath("v.bin")), content);
    r = runCli({"get", url(srv, "pub/v.bin"), tmp.filePath("v2.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileBytes(tmp.filePath("v2.bin")), content);
}

TEST(CliTransfer, ThroughFtpProxy)
{
    testftp::FtpServer srv, proxy;
    QString error;
    ASSERT_TRUE(srv.startPyftpdlib(&error)) << error.toStdString();
    if (!proxy.startFtpProxy(&error)) {
        if (testenv::underCi())
            FAIL() << error.toStdString();
        GTEST_SKIP() << error.toStdString();
    }
    QTemporaryDir tmp;
    putFile(QDir(srv.dataDir()).filePath("p.txt"), "proxied");
    CliResult r = runCli({"get", "-v", "--proxy", QStringLiteral("127.0.0.1:%1").arg(proxy.port()), url(srv, "p.txt"),
                          tmp.filePath("p.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileBytes(tmp.filePath("p.txt")), "proxied");
    EXPECT_TRUE(r.err.contains(QStringLiteral("> USER alice@127.0.0.1:%1").arg(srv.port()).toUtf8())) << r.err.constData();
}

// A saved site supplies host, port, login, passive flag and start directory;
// the URL argument shrinks to a remote path relative to that directory.
TEST(CliTransfer, SavedSiteConnectsWithItsLoginAndStartDirectory)
{
    testftp::FtpServer srv;
    QString error;
    ASSERT_TRUE(srv.startPyftpdlib(&error)) << error.toStdString();
    QDir(srv.dataDir()).mkpath("start here");
    putFile(QDir(srv.dataDir()).filePath("start here/greeting.txt"), "hello from the site\n");

    QTemporaryDir programDir;
    const QString savedProgramDir = ProgramDir;
    ProgramDir = programDir.path() + "/";
    ASSERT_TRUE(QDir(programDir.path()).mkpath("Work"));
    TSiteListItem folder;
    folder.Caption = "Work";
    ASSERT_TRUE(AppendSiteLine(ProgramDir, SiteListLine(folder)));
    TSiteListItem site;
    site.Caption = "Test server";
    site.Site = std::make_unique<TFTPServerObj>();
    site.Site->Name = "Test server";
    site.Site->Server = "127.0.0.1";
    site.Site->Port = QString::number(srv.port());
    site.Site->User = srv.user();
    site.Site->Password = srv.password();
    site.Site->SavePassword = 1;
    site.Site->Pasv = 1;
    site.Site->InitialDir = "/" + srv.remotePrefix() + "start here";
    ASSERT_TRUE(AppendSiteLine(ProgramDir + "Work/", SiteListLine(site)));
    ProgramDir = savedProgramDir;

    const QStringList common{"--program-dir", programDir.path(), "--site", "Work/Test server"};
    CliResult r = runCli(QStringList{"ls"} + common);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("greeting.txt")) << r.out.constData();

    QTemporaryDir tmp;
    r = runCli(QStringList{"get"} + common + QStringList{"greeting.txt", tmp.filePath("g.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileBytes(tmp.filePath("g.txt")), QByteArray("hello from the site\n"));

    r = runCli(QStringList{"put"} + common + QStringList{tmp.filePath("g.txt"), "copy.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileBytes(QDir(srv.dataDir()).filePath("start here/copy.txt")), QByteArray("hello from the site\n"));

    r = runCli(QStringList{"ls", "--program-dir", programDir.path(), "--site", "Work/Missing"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("no saved site Work/Missing")) << r.err.constData();
    r = runCli(QStringList{"ls", "--site", "Work/Test server", "--program-dir", programDir.path(), url(srv, "")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("not a URL")) << r.err.constData();
}

// The same download and listing through each kind of SOCKS server: microsocks
// for level 5 with user and password, dante for level 4 and level 5.
TEST(CliTransfer, ThroughSocksServers)
{
    testftp::FtpServer srv;
    QString error;
    ASSERT_TRUE(srv.startPyftpdlib(&error)) << error.toStdString();
    const QByteArray content = pattern(300000);
    putFile(QDir(srv.dataDir()).filePath("via socks.bin"), content);
    QTemporaryDir tmp;

    testsocks::SocksServer micro;
    ASSERT_TRUE(micro.startMicrosocks("sockuser", "sockpass", &error)) << error.toStdString();
    testsocks::SocksServer dante;
    ASSERT_TRUE(dante.startDante(false, &error)) << error.toStdString();

    struct Route {
        const char* name;
        QStringList options;
    };
    const QString microAt = "127.0.0.1:" + QString::number(micro.port());
    const QString danteAt = "127.0.0.1:" + QString::number(dante.port());
    const Route routes[] = {
        {"microsocks 5", {"--socks5", microAt, "--socks-user", "sockuser", "--socks-password", "sockpass"}},
        {"dante 5", {"--socks5", danteAt}},
        {"dante 4", {"--socks4", danteAt}},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        const QString local = tmp.filePath(QString::fromLatin1(route.name).replace(' ', '_'));
        CliResult r = runCli(QStringList{"get"} + route.options + QStringList{url(srv, "via%20socks.bin"), local});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(fileBytes(local), content);
        r = runCli(QStringList{"ls"} + route.options + QStringList{url(srv, "")});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.out.contains("via socks.bin")) << r.out.constData();
    }

    // A wrong SOCKS password fails with a message, not a hang.
    CliResult r = runCli({"ls", "--timeout", "10", "--socks5", microAt, "--socks-user", "sockuser",
                          "--socks-password", "wrong", url(srv, "")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

// SOCKS 4A through OpenSSH's dynamic forwarding, with the server named
// "localhost" in the URL. Both connections, control and passive data, go
// through the proxy in the 4A form. The FTP client looks the server's name up
// itself before it connects, whatever the connection type, so the proxy is
// handed the address as text; a name that the proxy resolves is shown at the
// socket layer (SocksOpenSsh in the net tests).
TEST(CliTransfer, ThroughSocks4AToAServerGivenByName)
{
    testftp::FtpServer srv;
    QString error;
    ASSERT_TRUE(srv.startPyftpdlib(&error)) << error.toStdString();
    const QByteArray content = pattern(300000);
    putFile(QDir(srv.dataDir()).filePath("by name.bin"), content);
    testsocks::SocksServer ssh;
    if (!ssh.startOpenSsh(&error)) {
        if (testenv::underCi())
            FAIL() << error.toStdString();
        GTEST_SKIP() << error.toStdString();
    }
    const QStringList via{"--socks4a", "127.0.0.1:" + QString::number(ssh.port())};
    const QString byName = QStringLiteral("ftp://%1:%2@localhost:%3/").arg(srv.user(), srv.password()).arg(srv.port());
    QTemporaryDir tmp;

    CliResult r = runCli(QStringList{"get"} + via + QStringList{byName + "by%20name.bin", tmp.filePath("got.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileBytes(tmp.filePath("got.bin")), content);
    const QString log = ssh.log();
    EXPECT_GE(log.count("socks4a request"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("target 127.0.0.1 port %1").arg(srv.port()))) << log.toStdString();

    r = runCli(QStringList{"ls"} + via + QStringList{byName});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("by name.bin")) << r.out.constData();

    putFile(tmp.filePath("up.bin"), content);
    r = runCli(QStringList{"put"} + via + QStringList{tmp.filePath("up.bin"), byName + "up.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fileBytes(QDir(srv.dataDir()).filePath("up.bin")), content);
    EXPECT_GE(ssh.log().count("socks4a request"), 6);
}
