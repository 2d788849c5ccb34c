// Password scrambling and the reading of a server field typed as a URL.
#include "sites/SiteLine.h"
#include "sites/SiteRecord.h"

#include <gtest/gtest.h>

TEST(ScramblePassword, IsItsOwnInverseAndKeepsTheKeyOfTheFileFormat)
{
    const QString samples[] = {QString(), QStringLiteral("secret"), QStringLiteral("pä€ß"),
                               QStringLiteral("😀 emoji"), QString(QChar(0)) + QChar(0xFFFF)};
    for (const QString& s : samples) {
        const QString scrambled = ScramblePassword(s);
        EXPECT_EQ(scrambled.size(), s.size());
        EXPECT_EQ(ScramblePassword(scrambled), s);
        if (!s.isEmpty())
            EXPECT_NE(scrambled, s);
    }
    // Saved lists depend on the key: this is what "abc" looks like on disk.
    EXPECT_EQ(ScramblePassword(QStringLiteral("abc")), QStringLiteral("x{z"));
    TFTPServerObj site = CreateSite(TSiteDefaults{});
    site.Password = QStringLiteral("abc");
    EXPECT_TRUE(SiteLine(site).contains(QStringLiteral(";Password=x{z;")));
    // Surrogate pairs stay valid, so the UTF-8 file can hold them.
    EXPECT_TRUE(ScramblePassword(QStringLiteral("😀")).isValidUtf16());
}

struct UrlCase {
    const char* name;
    const char* server;
    const char* wantServer;
    const char* wantPort;
    const char* wantUser;
    const char* wantPassword;
    const char* wantDir;
};

TEST(NormaliseServerUrl, Cases)
{
    const UrlCase cases[] = {
        {"plain host unchanged", "ftp.example.org", "ftp.example.org", "21", "anonymous", "", ""},
        {"blanks trimmed", "  ftp.example.org  ", "ftp.example.org", "21", "anonymous", "", ""},
        {"full URL in capitals", "FTP://joe:s3cr3t@files.example.org:2121/pub/files",
         "files.example.org", "2121", "joe", "s3cr3t", "/pub/files"},
        {"http scheme", "http://www.example.org/dir", "www.example.org", "21", "anonymous", "", "/dir"},
        {"user without password", "ftp://joe@host", "host", "21", "joe", "", ""},
        {"empty password", "joe:@host", "host", "21", "joe", "", ""},
        {"port only", "host:990", "host", "990", "anonymous", "", ""},
        {"path only", "host/a/b/", "host", "21", "anonymous", "", "/a/b/"},
        {"colon in password", "u:p:w@h", "h", "21", "u", "p:w", ""},
        {"IPv6 literal with port", "[::1]:2121", "[::1]", "2121", "anonymous", "", ""},
        {"IPv6 literal alone", "ftp://[fe80::1]/x", "[fe80::1]", "21", "anonymous", "", "/x"},
        {"IPv6 address without brackets", "::1", "[::1]", "21", "anonymous", "", ""},
        {"IPv6 URL with login and port", "ftp://joe:pw@[2001:db8::7]:2121/pub", "[2001:db8::7]", "2121", "joe", "pw",
         "/pub"},
        {"IPv6 address in long form", "0:0:0:0:0:0:0:1", "[::1]", "21", "anonymous", "", ""},
        {"host name keeps its capitals", "Files.Example.ORG:2121", "Files.Example.ORG", "2121", "anonymous", "", ""},
        {"unclosed bracket stays for the lookup to refuse", "[::1", "[::1", "21", "anonymous", "", ""},
        {"port that is no number", "host:abc", "host", "abc", "anonymous", "", ""},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFTPServerObj site = CreateSite(TSiteDefaults{});
        site.Server = QString::fromUtf8(c.server);
        NormaliseServerUrl(site);
        EXPECT_EQ(site.Server, QString::fromUtf8(c.wantServer));
        EXPECT_EQ(site.Port, QString::fromUtf8(c.wantPort));
        EXPECT_EQ(site.User, QString::fromUtf8(c.wantUser));
        EXPECT_EQ(site.Password, QString::fromUtf8(c.wantPassword));
        EXPECT_EQ(site.InitialDir, QString::fromUtf8(c.wantDir));
    }
}

TEST(NormaliseServerUrl, LongPathIsCutToTheDirectorySize)
{
    TFTPServerObj site = CreateSite(TSiteDefaults{});
    site.Server = QStringLiteral("host/") + QString(300, QChar('d'));
    NormaliseServerUrl(site);
    EXPECT_EQ(site.InitialDir.size(), 255);
    EXPECT_EQ(site.Server, "host");
}
