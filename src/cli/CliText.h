#pragma once
// What varnoth-cli prints for people: URLs without their password, server
// text that cannot drive the terminal, and the usage line of a command.
#include <QString>

class QCommandLineParser;

// The URL with the password of its user part (scheme://user:PASSWORD@host...)
// replaced by "****"; any other text is returned as it is.
QString maskUrlPassword(const QString& url);

// The text with every control character shown in a visible form instead of
// acting on the terminal: C0 characters except TAB (ESC among them) and DEL
// in caret notation ("^[", "^?"), C1 characters (U+0080 to U+009F, which
// some terminals treat as escape sequences) as "\x9b". Everything else is
// left as it is.
QString printableText(const QString& text);

// Prints one line on stderr through printableText.
void printErr(const QString& line);

// The parser's help text with its first line (which names the executable's
// full path) replaced by "Usage: varnoth-cli COMMAND [options] SYNTAX".
QString commandHelpText(const QCommandLineParser& parser, const QString& command, const QString& syntax);
