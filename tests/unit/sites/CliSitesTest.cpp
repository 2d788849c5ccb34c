// varnoth-cli sites, run as a user runs it.
#include "TestEnv.h"
#include "sites/SiteLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

CliRun runCli(const QStringList& args, const QString& envProgramDir = QString())
{
    const QString cli = testenv::buildDir() + "/src/cli/varnoth-cli";
    CliRun r;
    if (!QFile::exists(cli)) {
        ADD_FAILURE() << "varnoth-cli is not built: " << cli.toStdString();
        return r;
    }
    QProcess p;
    if (!envProgramDir.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNOTH_PROGRAM_DIR"), envProgramDir);
        p.setProcessEnvironment(env);
    }
    p.start(cli, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void writeList(const QString& dir, const QList<TFTPServerObj>& sites, const QStringList& folders = {})
{
    QDir().mkpath(dir);
    QFile f(dir + "/ftplist.TXT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& folder : folders)
        f.write("DIR=" + folder.toUtf8() + "\n");
    for (const TFTPServerObj& s : sites)
        f.write(SiteLine(s).toUtf8() + "\n");
}

TFTPServerObj site(const char* name, const char* server, const char* user, const char* password)
{
    TFTPServerObj s = CreateSite(TSiteDefaults{});
    s.Name = QString::fromUtf8(name);
    s.Server = QString::fromUtf8(server);
    s.User = QString::fromUtf8(user);
    s.Password = QString::fromUtf8(password);
    return s;
}

} // namespace

TEST(CliSites, PrintsEverySiteOfTheTreeWithoutPasswords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeList(dir.path(), {site("Home", "home.example", "me", "topsecret"),
                           site("Url form", "ftp://joe:urlsecret@files.example:2121/pub", "", "")},
              {"work"});
    TFTPServerObj tabbed = site("Tab\there", "t.example", "u", "pw3");
    tabbed.Port = QStringLiteral("990");
    writeList(dir.path() + "/work", {site("Client Ä", "a.example", "alice", "pw2"), tabbed});

    const CliRun r = runCli({"sites", "--program-dir", dir.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Home\thome.example\t21\tme\n"
                                    "Url form\tfiles.example\t2121\tjoe\n"
                                    "work/Client Ä\ta.example\t21\talice\n"
                                    "work/Tab here\tt.example\t990\tu\n"));
    for (const char* secret : {"topsecret", "urlsecret", "pw2", "pw3"})
        EXPECT_FALSE(r.out.contains(QString::fromUtf8(secret))) << secret;
}

TEST(CliSites, ProgramDirFromTheEnvironmentAndBadArguments)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeList(dir.path(), {site("Env", "env.example", "e", "")});
    EXPECT_EQ(runCli({"sites"}, dir.path()).out, QStringLiteral("Env\tenv.example\t21\te\n"));

    QTemporaryDir empty;
    const CliRun none = runCli({"sites", "--program-dir", empty.path()});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, QString());

    const CliRun missing = runCli({"sites", "--program-dir", dir.path() + "/nope"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no such directory")));
    EXPECT_EQ(runCli({"sites", "--bogus"}).exitCode, 2);
    EXPECT_EQ(runCli({"sites", "extra"}).exitCode, 2);
}
