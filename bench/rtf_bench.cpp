// The rich-text reader and writer on report bodies as the main program's editor stores
// them: one body of 4 KB (opening a report), 850 of them (the printed reports list, which
// turns every body into its formatted text at once) and a 1 MB text.

#include "common/rtfreader.h"
#include "common/rtfwriter.h"

#include <benchmark/benchmark.h>

#include <QList>

using namespace trovix::richtext;

namespace {

// A body as the control writes it, grown line by line to about `size` bytes: umlauts and
// the euro sign as escapes, bold and red words, several paragraphs.
QByteArray reportBody(qsizetype size, int variant)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans Serif;}"
                     "{\\f1\\fnil\\fcharset0 Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                     "\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs20 ";
    int line = 0;
    while (rtf.size() < size - 12) {
        rtf += "Bericht " + QByteArray::number(variant) + "/" + QByteArray::number(line++)
               + ": Frau M\\'fcller hat gut geschlafen, \\b Blutdruck erh\\'f6ht\\b0 , "
                 "\\cf1 Arzt informiert\\cf0 , Zuzahlung 5 \\'80. Gro\\'dfe Unruhe am Abend, "
                 "\\i Getr\\'e4nke angeboten\\i0 .\\par\r\n";
    }
    return rtf + "}\r\n";
}

void readBody(benchmark::State &state)
{
    const QByteArray rtf = reportBody(state.range(0), 0);
    for (auto _ : state) {
        ReadResult result = readRichText(rtf);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void readBodyAsMemo(benchmark::State &state)
{
    const QString memo = QString::fromLatin1(reportBody(state.range(0), 0));
    for (auto _ : state) {
        ReadResult result = readRichText(QStringView(memo));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * memo.size());
}

void writeBody(benchmark::State &state)
{
    const QByteArray rtf = reportBody(state.range(0), 0);
    const Document doc = readRichText(rtf).document;
    for (auto _ : state) {
        QByteArray out = writeRtf(doc);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

// The reports list: 850 bodies of 4 KB each read and turned into plain text.
void readReportsList(benchmark::State &state)
{
    QList<QString> memos;
    qint64 bytes = 0;
    for (int i = 0; i < 850; ++i) {
        memos.append(QString::fromLatin1(reportBody(4096, i)));
        bytes += memos.last().size();
    }
    for (auto _ : state) {
        qsizetype shown = 0;
        for (const QString &memo : memos)
            shown += readRichText(QStringView(memo)).document.plainText().size();
        benchmark::DoNotOptimize(shown);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(readBody)->Arg(4 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(readBodyAsMemo)->Arg(4 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeBody)->Arg(4 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(readReportsList)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
