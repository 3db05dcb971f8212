#pragma once

#include <QByteArray>

namespace trovix::test {

inline const QByteArray kFonts = "{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}}";

// A body as the Windows rich-text control streams it out: header, font table, colour
// table when a colour is used, then the text from \viewkind4 on, CR LF after the tables
// and after every \par.
inline QByteArray control(const QByteArray &body, const QByteArray &fonts = kFonts, const QByteArray &colors = {})
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031" + fonts + "\r\n";
    if (!colors.isEmpty())
        out += "{\\colortbl ;" + colors + "}\r\n";
    return out + "\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs20 " + body + "\r\n}\r\n";
}

inline const QByteArray kRedBlue = "\\red255\\green0\\blue0;\\red0\\green0\\blue255;";
inline const QByteArray kTwoFonts = "{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}{\\f1\\fswiss\\fcharset0 Arial;}}";

} // namespace trovix::test
