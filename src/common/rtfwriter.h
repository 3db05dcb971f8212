#pragma once

#include "common/richtext.h"

#include <QByteArray>
#include <QString>

// Writes a document as RTF laid out as the Windows rich-text control lays out its own
// output, so that the main program's editor reads it as one of its own:
//
//   {\rtf1\ansi\ansicpg1252\deff0\deflang1031{\fonttbl{\f0\fnil\fcharset0 MS Sans Serif;}}CRLF
//   {\colortbl ;\red255\green0\blue0;}CRLF                  (only when a colour is used)
//   \viewkind4\uc1\pard\lang1031\f0\fs20 Erste \cf1\b Zeile\cf0\b0\parCRLF
//   zweite Zeile\parCRLF
//   }CRLF
//
// Every paragraph ends with \par, the last one too (an empty document is one \par);
// formatting is written where it changes; characters of Windows-1252 beyond ASCII as
// \'xx, all others as \uN? (one \u per UTF-16 unit, '?' for readers without Unicode);
// backslashes and braces escaped, tabs as \tab, line breaks as \line. The output is
// plain ASCII, so it is stored unchanged by a memo field of any code page.
namespace trovix::richtext {

QByteArray writeRtf(const Document &document);
// The same characters as a QString, for a memo field.
QString writeRtfText(const Document &document);

} // namespace trovix::richtext
