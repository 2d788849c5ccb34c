// ftp:// links from the command line: what a link names (one row per shape)
// and which site it connects with (a saved one of the same login, else a new
// one), on real site files in a temporary program directory.
#include "settings/Globals.h"
#include "settings/Options.h"
#include "sites/FtpLink.h"
#include "sites/SiteLine.h"
#include "sites/SiteListFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct LinkRow {
    const char* name;
    const char* link;
    const char* host;
    const char* port;
    const char* user;
    const char* password;  // nullptr: the link carries none
    const char* dir;
    const char* file;
};

const LinkRow kLinks[] = {
    {"HostOnly", "ftp://example.org", "example.org", "21", "", nullptr, "", ""},
    {"RootIsTheLoginDirectory", "ftp://example.org/", "example.org", "21", "", nullptr, "", ""},
    {"FullLogin", "ftp://u:p%40x%3Ay@h:2121/pub/", "h", "2121", "u", "p@x:y", "/pub/", ""},
    {"EmptyPassword", "ftp://u:@h/", "h", "21", "u", "", "", ""},
    {"DirectoryWithoutSlash", "ftp://h/pub/incoming", "h", "21", "", nullptr, "/pub/incoming/", ""},
    {"FileByExtension", "ftp://h/pub/notes.txt", "h", "21", "", nullptr, "/pub/", "notes.txt"},
    {"FileAtTheTop", "ftp://h/a.tar.gz", "h", "21", "", nullptr, "/", "a.tar.gz"},
    {"DotNameIsADirectory", "ftp://h/.config", "h", "21", "", nullptr, "/.config/", ""},
    {"TypeDMakesADirectory", "ftp://h/pub/v1.0;type=d", "h", "21", "", nullptr, "/pub/v1.0/", ""},
    {"TypeAMakesAFile", "ftp://h/pub/README;type=a", "h", "21", "", nullptr, "/pub/", "README"},
    {"EscapedNames", "ftp://h/a%20b/%C3%A4.txt", "h", "21", "", nullptr, "/a b/", "\xc3\xa4.txt"},
    {"Ipv6Literal", "ftp://[::1]:2121/x/", "[::1]", "2121", "", nullptr, "/x/", ""},
    {"SchemeInCapitals", "FTP://H/", "h", "21", "", nullptr, "", ""},
};

class FtpLinkParse : public ::testing::TestWithParam<LinkRow> {};

TEST_P(FtpLinkParse, ReadsEveryPart)
{
    const LinkRow& row = GetParam();
    QString error;
    const auto link = ParseFtpLink(QString::fromUtf8(row.link), &error);
    ASSERT_TRUE(link) << error.toStdString();
    EXPECT_EQ(link->Host, QString::fromUtf8(row.host));
    EXPECT_EQ(link->Port, QString::fromUtf8(row.port));
    EXPECT_EQ(link->User, QString::fromUtf8(row.user));
    EXPECT_EQ(link->Password.has_value(), row.password != nullptr);
    if (row.password)
        EXPECT_EQ(*link->Password, QString::fromUtf8(row.password));
    EXPECT_EQ(link->Dir, QString::fromUtf8(row.dir));
    EXPECT_EQ(link->FileName, QString::fromUtf8(row.file));
}

INSTANTIATE_TEST_SUITE_P(Shapes, FtpLinkParse, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FtpLinkRefused, BadLinksNameTheirFaultAndOtherArgumentsAreNoLinks)
{
    const struct {
        const char* link;
        const char* says;
    } bad[] = {
        {"http://example.org/", "not an ftp:// link"},
        {"ftp:///pub/", "names no server"},
        {"ftp://h:0/", "port 0"},
        {"ftp://h:99999/", "not a valid link"},
    };
    for (const auto& b : bad) {
        QString error;
        EXPECT_FALSE(ParseFtpLink(QString::fromUtf8(b.link), &error)) << b.link;
        EXPECT_TRUE(error.contains(QString::fromUtf8(b.says))) << b.link << ": " << error.toStdString();
        EXPECT_TRUE(LooksLikeLink(QString::fromUtf8(b.link))) << b.link;
    }
    for (const char* other : {"-v", "/home/me/file.txt", "notes:txt", "C:"})
        EXPECT_FALSE(LooksLikeLink(QString::fromUtf8(other))) << other;
    EXPECT_TRUE(LooksLikeLink(QStringLiteral("ftp:host")));
}

class FtpLinkSite : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ProgramDir = WithTrailingSlash(dir.path());
        FTPOptions = TFTPOptions{};
    }
    void saveSites(const QString& folder, const QList<TFTPServerObj>& sites)
    {
        QStringList lines;
        for (const TFTPServerObj& s : sites)
            lines << SiteLine(s);
        ASSERT_TRUE(QDir().mkpath(SiteFolderDir(folder)));
        ASSERT_TRUE(WriteTextLines(SiteFolderDir(folder) + SiteListFileName, lines));
    }
    static TFTPServerObj saved(const QString& name, const QString& server, const QString& port,
                               const QString& user, const QString& password)
    {
        TFTPServerObj s = CreateSite(TSiteDefaults{});
        s.Name = name;
        s.Server = server;
        s.Port = port;
        s.User = user;
        s.Password = password;
        s.Pasv = 0;
        s.InitialDir = QStringLiteral("/home/site");
        return s;
    }
    static TFtpLink link(const char* text)
    {
        return *ParseFtpLink(QString::fromUtf8(text), nullptr);
    }
};

TEST_F(FtpLinkSite, TheSavedSiteOfTheSameHostPortAndUserIsUsedWithItsOptions)
{
    saveSites(QString(), {saved("Other user", "ftp.example.org", "21", "bob", "b"),
                          saved("Other port", "ftp.example.org", "2121", "alice", "p")});
    ASSERT_TRUE(AppendSiteLine(SiteFolderDir(QString()), QStringLiteral("DIR=work")));
    saveSites(QStringLiteral("work/"), {saved("Mine", "FTP.Example.org", "", "alice", "secret"),
                                        saved("As URL", "ftp://carol@h2:2100/x", "21", "", "c")});

    QString savedAs;
    TFTPServerObj s = SiteForFtpLink(link("ftp://alice@ftp.example.org/pub/"), &savedAs);
    EXPECT_EQ(savedAs, QStringLiteral("work/Mine"));
    EXPECT_EQ(s.Name, QStringLiteral("Mine"));
    EXPECT_EQ(s.Password, QStringLiteral("secret"));
    EXPECT_EQ(s.SavePassword, 1);
    EXPECT_EQ(s.Pasv, 0);
    EXPECT_EQ(s.InitialDir, QStringLiteral("/pub/"));

    // No directory in the link: the site's own; a password in it wins.
    s = SiteForFtpLink(link("ftp://alice:given@ftp.example.org:21"), &savedAs);
    EXPECT_EQ(savedAs, QStringLiteral("work/Mine"));
    EXPECT_EQ(s.InitialDir, QStringLiteral("/home/site"));
    EXPECT_EQ(s.Password, QStringLiteral("given"));

    // A server field written as a URL matches by its parts.
    s = SiteForFtpLink(link("ftp://carol@h2:2100/"), &savedAs);
    EXPECT_EQ(savedAs, QStringLiteral("work/As URL"));
    EXPECT_EQ(s.Server, QStringLiteral("h2"));
    EXPECT_EQ(s.InitialDir, QStringLiteral("/x"));

    SiteForFtpLink(link("ftp://alice@ftp.example.org:2121/"), &savedAs);
    EXPECT_EQ(savedAs, QStringLiteral("Other port"));
    SiteForFtpLink(link("ftp://alice@other.example.org/"), &savedAs);
    EXPECT_TRUE(savedAs.isEmpty());
}

TEST_F(FtpLinkSite, WithoutASavedPasswordConnectingAsksForIt)
{
    TFTPServerObj inKeyring = saved("Kept", "k", "21", "kim", QString());
    inKeyring.SecretId = QStringLiteral("0000-1111");
    saveSites(QString(), {inKeyring, saved("Empty", "e", "21", "eve", QString())});

    QString savedAs;
    TFTPServerObj s = SiteForFtpLink(link("ftp://zed@h/dir/"), &savedAs);
    EXPECT_TRUE(savedAs.isEmpty());
    EXPECT_EQ(s.Name, QStringLiteral("h"));
    EXPECT_EQ(s.Server, QStringLiteral("h"));
    EXPECT_EQ(s.User, QStringLiteral("zed"));
    EXPECT_EQ(s.Anonymous, 0);
    EXPECT_EQ(s.SavePassword, 0);
    EXPECT_EQ(s.InitialDir, QStringLiteral("/dir/"));

    s = SiteForFtpLink(link("ftp://zed:pw@h/"));
    EXPECT_EQ(s.SavePassword, 1);
    EXPECT_EQ(s.Password, QStringLiteral("pw"));

    s = SiteForFtpLink(link("ftp://h/"));
    EXPECT_EQ(s.Anonymous, 1);
    EXPECT_FALSE(s.EMail.isEmpty());

    // A saved site without a password asks too; one whose password is in the
    // keyring reads it at connect.
    s = SiteForFtpLink(link("ftp://eve@e/"), &savedAs);
    EXPECT_EQ(savedAs, QStringLiteral("Empty"));
    EXPECT_EQ(s.SavePassword, 0);
    s = SiteForFtpLink(link("ftp://kim@k/"), &savedAs);
    EXPECT_EQ(savedAs, QStringLiteral("Kept"));
    EXPECT_EQ(s.SavePassword, 1);
    EXPECT_EQ(s.SecretId, QStringLiteral("0000-1111"));
}

} // namespace
