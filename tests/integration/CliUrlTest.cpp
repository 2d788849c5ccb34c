// varnoth-cli's URLs: IPv6 hosts in brackets reaching a server on ::1,
// percent-encoded users, passwords and paths, and bad URLs refused with a
// message that names the fault and never the password.
#include "CliRun.h"
#include "FakeFtpServer.h"
#include "FtpServers.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs varnoth-cli while the test's event loop keeps serving the fake server,
// with no password, netrc or program directory inherited from the caller.
CliResult runClean(const QStringList& args)
{
    const CliEnv clean;
    return runCliServing(args, clean.env());
}

} // namespace

TEST(CliUrl, BracketedIPv6HostReachesAServerOnIPv6Only)
{
    testftp::FtpServer srv;
    srv.setAddress("::1");
    QString error;
    if (!srv.startPyftpdlib(&error)) {
        if (testenv::underCi())
            FAIL() << error.toStdString();
        GTEST_SKIP() << error.toStdString();
    }
    QDir(srv.dataDir()).mkpath("sub dir");
    QFile f(QDir(srv.dataDir()).filePath("sub dir/over-ipv6.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("six");
    f.close();
    const QString base = QStringLiteral("ftp://alice:wonder@[::1]:%1/").arg(srv.port());
    CliResult r = runClean({"ls", "--verbose", base + "sub%20dir/"});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("over-ipv6.txt")) << r.out.constData();
    EXPECT_TRUE(r.err.contains("EPSV")) << r.err.constData();
    EXPECT_FALSE(r.err.contains("PASV")) << r.err.constData();

    QTemporaryDir local;
    const QString target = local.filePath("copy.txt");
    r = runClean({"get", "--active", base + "sub%20dir/over-ipv6.txt", target});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "six");
}

TEST(CliUrl, PercentEncodedLoginAndPath)
{
    FakeFtpServer srv;
    srv.setTransfer("LIST", FakeFtpServer::Transfer{"-rw-r--r-- 1 o g 1 Jan 1 10:00 f\r\n"});
    const QString at = QStringLiteral("127.0.0.1:%1").arg(srv.port());
    const struct {
        const char* name;
        QString url;
        QStringList expected;  // USER, PASS and the listing command
    } rows[] = {
        {"escaped '@', ':' and blank", "ftp://al%69ce:p%40ss%3Aw%20x@" + at + "/a%20b/",
         {"USER alice", "PASS p@ss:w x", "LIST a b/"}},
        // The fake server shows the bytes it got as Latin-1: "ö" went as UTF-8.
        {"escaped UTF-8 user", "ftp://j%C3%B6rg:x@" + at + "/", {"USER j\u00c3\u00b6rg", "PASS x", "LIST"}},
        {"colon in the password", "ftp://alice:pa:ss@" + at + "/", {"USER alice", "PASS pa:ss", "LIST"}},
        {"'@', '#' and '?' typed in the password", "ftp://alice:a@b#c?d@" + at + "/x@y",
         {"USER alice", "PASS a@b#c?d", "LIST x@y"}},
        {"scheme in capitals", "FTP://alice:pw@" + at + "/d", {"USER alice", "PASS pw", "LIST d"}},
        {"'#' and '?' belong to the name", "ftp://alice:x@" + at + "/we%20ird?%23", {"USER alice", "PASS x", "LIST we ird?#"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype from = srv.commands().size();
        const CliResult r = runClean({"ls", row.url});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        QStringList seen;
        for (const QString& c : srv.commands().mid(from))
            if (c.startsWith("USER") || c.startsWith("PASS") || c.startsWith("LIST"))
                seen << c;
        EXPECT_EQ(seen, row.expected);
    }
}

TEST(CliUrl, BadUrlsAreRefusedWithTheirFault)
{
    const struct {
        const char* url;
        const char* message;
    } rows[] = {
        {"ftp://alice:Secret@[::1:21/x", "bad URL"},
        {"ftp://alice:Secret@[::1]:99999/x", "bad port in URL"},
        {"ftp://alice:Secret@[::1]:0/x", "bad port in URL"},
        {"ftp://alice:Secret@host:port/x", "bad port in URL"},
        {"ftp://alice:Secret@/x", "no host in URL"},
        {"sftp://alice:Secret@host/x", "not an ftp:// URL"},
        {"alice:Secret@host/x", "not an ftp:// URL"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        const CliResult r = runClean({"ls", QString::fromLatin1(row.url)});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(row.message)) << r.err.constData();
        EXPECT_FALSE(r.err.contains("Secret")) << r.err.constData();
    }
}
