// varnoth-cli over TLS end to end: ftps:// (implicit) and --tls-required
// (explicit) against vsftpd, trust without a terminal through --fingerprint
// and --cacert, and the choice between an optional and a required TLS on a
// server that has none.
#include "CliRun.h"
#include "FtpServers.h"
#include "TlsFixtures.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

#define START_OR_SKIP(call)                                          \
    do {                                                             \
        QString why;                                                 \
        if (!(call)) {                                               \
            if (testenv::underCi())                                  \
                FAIL() << why.toStdString();                         \
            GTEST_SKIP() << why.toStdString();                       \
        }                                                            \
    } while (0)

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
