// varnoth-cli over TLS end to end: ftps:// (implicit) and --tls-required
// (explicit) against vsftpd, trust without a terminal through --fingerprint
// and --cacert, and the choice between an optional and a required TLS on a
// server that has none.
#include "CliRun.h"
#include "FtpServers.h"
#include "TlsFixtures.h"
#include "TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

} // namespace

TEST(CliTls, FtpsUrlRefusesAnUnknownCertificateWithItsFingerprintThenTakesIt)
{
    testftp::FtpServer srv;
    START_OR_SKIP(srv.startVsftpdTls({true, {}, {}}, &why));
    QTemporaryDir tmp;
    const QByteArray content = QByteArray("over implicit TLS\n").repeated(50000);
    putFile(QDir(srv.dataDir()).filePath("file.txt"), content);
    const QString url = QStringLiteral("ftps://127.0.0.1:%1/pub/file.txt").arg(srv.port());

    const CliResult refused = runCli({"get", url, tmp.filePath("got")});
    EXPECT_EQ(refused.exitCode, 1) << refused.err.constData();
    EXPECT_TRUE(refused.err.contains("self-signed")) << refused.err.constData();
    const QRegularExpressionMatch m =
        QRegularExpression("--fingerprint ((?:[0-9A-F]{2}:){31}[0-9A-F]{2})").match(QString::fromUtf8(refused.err));
    ASSERT_TRUE(m.hasMatch()) << refused.err.constData();
    EXPECT_FALSE(QFile::exists(tmp.filePath("got")));

    const CliResult wrong = runCli({"get", "--fingerprint", QString("AB").repeated(32), url, tmp.filePath("got")});
    EXPECT_EQ(wrong.exitCode, 1);
    const CliResult bad = runCli({"get", "--fingerprint", "12:34", url, tmp.filePath("got")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("bad --fingerprint")) << bad.err.constData();

    const CliResult ok = runCli({"get", "--fingerprint", m.captured(1), url, tmp.filePath("got")});
    ASSERT_EQ(ok.exitCode, 0) << ok.err.constData();
    EXPECT_EQ(fileBytes(tmp.filePath("got")), content);
}

TEST(CliTls, TlsRequiredWithTheServersCaTransfersBothWays)
{
    QTemporaryDir certs;
    QString error;
    ASSERT_TRUE(testtls::makeCertificate(certs.path(), {"ca", "Varnoth Test CA", "", -1, 30, false}, &error))
        << error.toStdString();
    ASSERT_TRUE(testtls::makeCertificate(certs.path(), {"server", "127.0.0.1", "IP:127.0.0.1", -1, 30, true}, &error))
        << error.toStdString();
    testftp::FtpServer srv;
    START_OR_SKIP(srv.startVsftpdTls({false, certs.filePath("server.pem"), certs.filePath("server.key")}, &why));
    QTemporaryDir tmp;
    QByteArray content(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 13 + i / 977) & 0xff);
    putFile(tmp.filePath("up.bin"), content);
    const QString base = QStringLiteral("ftp://127.0.0.1:%1/pub/").arg(srv.port());
    const QStringList trust = {"--tls-required", "--cacert", certs.filePath("ca.pem")};

    for (const QString& mode : {QString(), QStringLiteral("--active")}) {
        SCOPED_TRACE(mode.toStdString());
        QStringList extra = trust;
        if (!mode.isEmpty())
            extra << mode;
        const CliResult put = runCli(QStringList{"put"} + extra + QStringList{tmp.filePath("up.bin"), base + "up.bin"});
        ASSERT_EQ(put.exitCode, 0) << put.err.constData();
        EXPECT_EQ(fileBytes(QDir(srv.dataDir()).filePath("up.bin")), content);
        QFile::remove(tmp.filePath("down.bin"));
        const CliResult get = runCli(QStringList{"get"} + extra + QStringList{base + "up.bin", tmp.filePath("down.bin")});
        ASSERT_EQ(get.exitCode, 0) << get.err.constData();
        EXPECT_EQ(fileBytes(tmp.filePath("down.bin")), content);
        const CliResult ls = runCli(QStringList{"ls"} + extra + QStringList{base});
        ASSERT_EQ(ls.exitCode, 0) << ls.err.constData();
        EXPECT_TRUE(ls.out.contains("up.bin")) << ls.out.constData();
    }
    // Without the CA the same server is of an unknown authority.
    const CliResult unknown = runCli({"ls", "--tls-required", base});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("issued by an unknown authority")) << unknown.err.constData();
}

TEST(CliTls, OptionalTlsGoesOnWithoutItRequiredTlsStopsBeforeTheLogin)
{
    testftp::FtpServer srv;
    START_OR_SKIP(srv.startPyftpdlib(&why));
    putFile(QDir(srv.dataDir()).filePath("plain.txt"), "no TLS here\n");
    const QString url = QStringLiteral("ftp://alice:wonder@127.0.0.1:%1/plain.txt").arg(srv.port());
    QTemporaryDir tmp;
    const CliResult optional = runCli({"get", "--tls", "-v", url, tmp.filePath("a")});
    ASSERT_EQ(optional.exitCode, 0) << optional.err.constData();
    EXPECT_EQ(fileBytes(tmp.filePath("a")), "no TLS here\n");
    EXPECT_TRUE(optional.err.contains("does not offer TLS")) << optional.err.constData();

    const CliResult required = runCli({"get", "--tls-required", "-v", url, tmp.filePath("b")});
    EXPECT_EQ(required.exitCode, 1);
    EXPECT_TRUE(required.err.contains("refused AUTH TLS")) << required.err.constData();
    EXPECT_FALSE(required.err.contains("> USER")) << required.err.constData();
    EXPECT_FALSE(QFile::exists(tmp.filePath("b")));

    const CliResult both = runCli({"get", "--tls", "--implicit-tls", url, tmp.filePath("c")});
    EXPECT_EQ(both.exitCode, 2);
    const CliResult help = runCli({"get", "--help"});
    EXPECT_TRUE(help.out.contains("--tls-required") && help.out.contains("--fingerprint")
                && help.out.contains("ftps://"))
        << help.out.constData();
}

// The same over ::1 only: ftps://[::1]:port/ against implicit vsftpd, trusted
// by the fingerprint it names, and ftp://[::1]:port/ with --tls-required and
// the test CA against vsftpd and pyftpdlib (a certificate for IP ::1),
// passive (EPSV) and active (EPRT), every data connection over TLS.
TEST(CliTls, IPv6UrlsWithFingerprintOrCaTransferBothWays)
{
    QTemporaryDir certs;
    QString error;
    ASSERT_TRUE(testtls::makeCertificate(certs.path(), {"ca", "Varnoth Test CA", "", -1, 30, false}, &error))
        << error.toStdString();
    ASSERT_TRUE(testtls::makeCertificate(certs.path(), {"v6", "::1", "IP:::1", -1, 30, true}, &error))
        << error.toStdString();
    QTemporaryDir tmp;
    {
        testftp::FtpServer srv;
        srv.setAddress("::1");
        START_OR_SKIP(srv.startVsftpdTls({true, {}, {}}, &why));
        putFile(QDir(srv.dataDir()).filePath("six.txt"), QByteArray("implicit TLS on ::1\n").repeated(20000));
        const QString url = QStringLiteral("ftps://[::1]:%1/pub/six.txt").arg(srv.port());
        const CliResult refused = runCli({"get", url, tmp.filePath("six")});
        EXPECT_EQ(refused.exitCode, 1) << refused.err.constData();
        const QRegularExpressionMatch m = QRegularExpression("--fingerprint ((?:[0-9A-F]{2}:){31}[0-9A-F]{2})")
                                              .match(QString::fromUtf8(refused.err));
        ASSERT_TRUE(m.hasMatch()) << refused.err.constData();
        EXPECT_FALSE(QFile::exists(tmp.filePath("six")));
        const CliResult ok = runCli({"get", "--fingerprint", m.captured(1), url, tmp.filePath("six")});
        ASSERT_EQ(ok.exitCode, 0) << ok.err.constData();
        EXPECT_EQ(fileBytes(tmp.filePath("six")), QByteArray("implicit TLS on ::1\n").repeated(20000));
    }
    QByteArray content(2 * 1024 * 1024 + 9, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 29 + i / 1009) & 0xff);
    putFile(tmp.filePath("up.bin"), content);
    for (const bool pyftpdlib : {false, true}) {
        SCOPED_TRACE(pyftpdlib ? "pyftpdlib" : "vsftpd");
        testftp::FtpServer srv;
        srv.setAddress("::1");
        const testftp::TlsSetup tls{false, certs.filePath("v6.pem"), certs.filePath("v6.key")};
        START_OR_SKIP(pyftpdlib ? srv.startPyftpdlibTls(tls, &why) : srv.startVsftpdTls(tls, &why));
        const QString login = pyftpdlib ? QStringLiteral("alice:wonder@") : QString();
        const QString base = QStringLiteral("ftp://%1[::1]:%2/%3").arg(login).arg(srv.port()).arg(srv.remotePrefix());
        for (const QString& mode : {QString(), QStringLiteral("--active")}) {
            SCOPED_TRACE(mode.toStdString());
            QStringList opts = {"--tls-required", "--cacert", certs.filePath("ca.pem"), "-v"};
            if (!mode.isEmpty())
                opts << mode;
            const CliResult put = runCli(QStringList{"put"} + opts + QStringList{tmp.filePath("up.bin"), base + "up.bin"});
            ASSERT_EQ(put.exitCode, 0) << put.err.constData();
            EXPECT_EQ(fileBytes(QDir(srv.dataDir()).filePath("up.bin")), content);
            EXPECT_TRUE(put.err.contains(mode == "--active" ? "> EPRT |2|::1|" : "> EPSV")) << put.err.constData();
            QFile::remove(tmp.filePath("down.bin"));
            const CliResult get = runCli(QStringList{"get"} + opts + QStringList{base + "up.bin", tmp.filePath("down.bin")});
            ASSERT_EQ(get.exitCode, 0) << get.err.constData();
            EXPECT_EQ(fileBytes(tmp.filePath("down.bin")), content);
            const CliResult ls = runCli(QStringList{"ls"} + opts + QStringList{base});
            ASSERT_EQ(ls.exitCode, 0) << ls.err.constData();
            EXPECT_TRUE(ls.out.contains("up.bin")) << ls.out.constData();
        }
    }
    // A certificate for 127.0.0.1 on ::1, though its CA is trusted: refused
    // with both names, nothing written.
    ASSERT_TRUE(testtls::makeCertificate(certs.path(), {"v4", "127.0.0.1", "IP:127.0.0.1", -1, 30, true}, &error))
        << error.toStdString();
    testftp::FtpServer srv;
    srv.setAddress("::1");
    START_OR_SKIP(srv.startVsftpdTls({false, certs.filePath("v4.pem"), certs.filePath("v4.key")}, &why));
    const CliResult wrongName = runCli({"ls", "--tls-required", "--cacert", certs.filePath("ca.pem"),
                                        QStringLiteral("ftp://[::1]:%1/pub/").arg(srv.port())});
    EXPECT_EQ(wrongName.exitCode, 1);
    EXPECT_TRUE(wrongName.err.contains("issued for 127.0.0.1, not for ::1")) << wrongName.err.constData();
}

namespace {

// Every file below root with its bytes.
QMap<QString, QByteArray> treeOf(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out[QDir(root).relativeFilePath(it.filePath())] = fileBytes(it.filePath());
    }
    return out;
}

void putTree(const QString& root, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        QDir().mkpath(QFileInfo(root + "/" + it.key()).path());
        putFile(root + "/" + it.key(), it.value());
    }
}

} // namespace

// A whole tree each way over explicit TLS, with vsftpd insisting that every
// data connection resumes the control connection's session: a mirror job
// made the local folder like the server's, then the server's like another
// local folder.
TEST(CliTls, MirrorJobsCopyWholeTreesBothWaysOverTls)
{
    testftp::FtpServer srv;
    START_OR_SKIP(srv.startVsftpdTls({}, &why));
    QTemporaryDir tmp, programDir;
    QMap<QString, QByteArray> remoteTree;
    for (int i = 0; i < 12; ++i)
        remoteTree[QStringLiteral("d%1/f%2.bin").arg(i % 3).arg(i)] = QByteArray(1000 * i + 7, char('a' + i));
    remoteTree["d0/deeper/last.txt"] = "deep\n";
    putTree(srv.dataDir() + "/down", remoteTree);
    QDir().mkpath(srv.dataDir() + "/up");  // a job's folders exist on both sides
    QProcess::execute("chmod", {"-R", "a+rwX", srv.dataDir()});
    QMap<QString, QByteArray> localTree;
    localTree["one.txt"] = "one\n";
    localTree["sub/two.bin"] = QByteArray(300000, 't');
    localTree["sub/inner/three.txt"] = "three\n";
    putTree(tmp.filePath("up"), localTree);
    QDir().mkpath(tmp.filePath("down"));

    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(srv.port());
    const auto job = [&](const QString& local, const QString& remote, int direction) {
        const QString path = tmp.filePath(QStringLiteral("job%1.cpf").arg(direction));
        putFile(path, "[Mirror]\nLocal=" + local.toUtf8() + "\nRemote=/pub/" + remote.toUtf8() + "\nDirection="
                          + QByteArray::number(direction) + "\nFile Exists=0\nParams=17\n");
        return path;
    };
    // The server's own self-signed certificate is the one to trust.
    const QStringList tls = {"--tls-required", "--cacert", srv.certificateFile(), "--program-dir", programDir.path()};

    // Without trust given the self-signed certificate is refused, with the
    // way to trust it, and nothing is copied.
    const CliResult refused = runCli({"mirror", "--tls-required", "--program-dir", programDir.path(),
                                      job(tmp.filePath("down"), "down", 1), url});
    EXPECT_EQ(refused.exitCode, 1) << refused.err.constData();
    EXPECT_TRUE(refused.err.contains("--fingerprint")) << refused.err.constData();
    EXPECT_TRUE(treeOf(tmp.filePath("down")).isEmpty());

    const CliResult down = runCli(QStringList{"mirror"} + tls + QStringList{job(tmp.filePath("down"), "down", 1), url});
    ASSERT_EQ(down.exitCode, 0) << down.out.constData() << down.err.constData();
    EXPECT_EQ(treeOf(tmp.filePath("down")), remoteTree);

    const CliResult up = runCli(QStringList{"mirror"} + tls + QStringList{job(tmp.filePath("up"), "up", 0), url});
    ASSERT_EQ(up.exitCode, 0) << up.out.constData() << up.err.constData();
    EXPECT_EQ(treeOf(srv.dataDir() + "/up"), localTree);
}

// A server that takes the client's hello after AUTH TLS and never answers:
// the run ends on its --timeout, with the cause on stderr and no file.
TEST(CliTls, HandshakeTheServerNeverAnswersEndsOnTheTimeout)
{
    QString error;
    testtls::FaultServer srv;
    ASSERT_TRUE(srv.start("stall-control", &error)) << error.toStdString();
    QTemporaryDir tmp;
    const CliResult r = runCli({"get", "--tls-required", "--timeout", "2", "-v",
                                QStringLiteral("ftp://127.0.0.1:%1/file.bin").arg(srv.port()), tmp.filePath("got")});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains("varnoth-cli get: 426 Timeout")
                || err.contains("varnoth-cli get: TLS handshake failed: the server did not answer it within 2 seconds "
                                "(#20101)"))
        << r.err.constData();
    EXPECT_TRUE(err.contains("< 234")) << r.err.constData();
    EXPECT_FALSE(err.contains("> USER")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(tmp.filePath("got")));
}
