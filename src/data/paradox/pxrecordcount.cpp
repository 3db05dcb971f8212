// Whether the header's record count is the one its blocks hold, asked before every write.
//
// A write that finds its place through the primary index, at the end of the chain or at
// a record's handle reads a few blocks only, and would carry a wrong count on into the
// header it writes (the table then reads as damaged for good, and a count too high
// makes every later size taken from it a lie). Walking the chain on every such write
// would cost what the write saves, so the count is held against what is cheap to know:
//
// - A keyed table's .PX counts the records of every data block in its leaf entries, and
//   each entry above the leaves the sum below it (Borland's areas/ZIPCODES.PX, two
//   levels, sums to its 43,185 records). The root's entries are read by the write
//   anyway; only an entry kept at 65,535 (more below it) sends the sum a level down.
//   Where the index disagrees with the header, the chain decides: a count its blocks
//   disagree with is refused, an index that lags behind blocks and header is built anew.
// - A table without a key has no such index. This process keeps, for each table it
//   wrote or checked, the header as it was then known to agree with the blocks, and how
//   many records the header's last block held. A header found as it was passes. One that
//   another writer changed is explained from there: the records before the old last
//   block as they were, those from the old last block to the end of the chain as they
//   are now. That is what appends change; anything else (a delete in the middle, another
//   process's first write we see) takes one walk of the chain, which then decides. The
//   check trusts that no writer changed a block before the old last block without
//   changing the header's count with it: a writer that did has damaged the table
//   already, and only a walk of every block (what `check` does) would see it.
#include "data/paradox/pxfile_p.h"
#include "data/paradox/pxbtree.h"

#include <QMutex>

#include <map>
#include <sys/stat.h>

namespace trovix::data::paradox {

namespace {

struct CountLedger {
    QByteArray header;   // as last known to agree with the blocks
    int lastCount = 0;   // records in its last block then
};

using LedgerKey = std::pair<qint64, qint64>;   // device, inode: one table under every name

// A table's entry is small (its header); a terminal writes a few hundred tables at most.
constexpr size_t kKeptLedgers = 512;

QMutex &ledgerMutex()
{
    static QMutex m;
    return m;
}

std::map<LedgerKey, CountLedger> &ledgers()
{
    static std::map<LedgerKey, CountLedger> l;
    return l;
}

} // namespace

bool Txn::checkRecordCount(QString *error)
{
    if (h.keyFields > 0) {
        // Without an index this code can read, the write builds one from the chain,
        // whose walk checks the count.
        quint64 listed = 0;
        if (existingCompanion(QStringLiteral(".PX")).isEmpty() || !openPxTree())
            return true;
        if (pxTree->recordCount(&listed) && listed == h.numRecords)
            return true;
        QList<quint32> order;
        if (!chain(&order, error))
            return false;
        pxFile.reset();
        pxTree.reset();
        pxTreeState = -1;
        return true;
    }
    struct stat st {};
    if (::fstat(d.fd, &st) != 0)
        return d.fail(error, sysError() + QStringLiteral("; nothing was written"));
    countDevice = qint64(st.st_dev);
    countInode = qint64(st.st_ino);
    CountLedger known;
    bool have = false;
    {
        QMutexLocker locker(&ledgerMutex());
        const auto it = ledgers().find({countDevice, countInode});
        if (it != ledgers().end()) {
            known = it->second;
            have = true;
        }
    }
    if (have && known.header == headerRead) {
        countLast = known.lastCount;
        return true;
    }
    if (have && PxFile::Impl::differsOnlyInCounters(known.header, headerRead)) {
        // From the old last block (or, of a table that was empty, the first) to the end.
        const auto *p = reinterpret_cast<const uchar *>(known.header.constData());
        const quint32 knownRecords = le32(p + 6), knownLast = le16(p + 0x10);
        quint64 records = knownLast ? quint64(knownRecords) - quint64(known.lastCount) : quint64(knownRecords);
        quint32 b = knownLast ? knownLast : h.firstBlock, last = 0;
        int lastCount = 0;
        bool walked = d.validBlockNumber(b) || b == 0;
        QString ignored;
        for (quint32 steps = 0; walked && b; ++steps) {
            const QByteArray *blk = steps <= h.fileBlocks && d.validBlockNumber(b) ? blockRef(b, &ignored) : nullptr;
            walked = blk != nullptr;
            if (!walked)
                break;
            lastCount = count(*blk, rs());
            records += quint64(lastCount);
            last = b;
            b = next(*blk);
        }
        if (walked && last == h.lastBlock && records == h.numRecords) {
            countLast = lastCount;
            return true;
        }
    }
    // The whole chain, as a read of the table walks it.
    quint64 records = 0;
    int lastCount = 0;
    QString walkError;
    if (!d.walkChain([&](quint32, const uchar *, int n) {
            records += quint64(n);
            lastCount = n;
            return true;
        }, &walkError)) {
        // Named once: the walk's message begins with the table's name already.
        const QString named = d.name() + QStringLiteral(": ");
        return refuse(error, walkError.startsWith(named) ? walkError.mid(named.size()) : walkError);
    }
    if (records != h.numRecords)
        return refuse(error, QStringLiteral("the header counts %1 records, the blocks hold %2").arg(h.numRecords).arg(records));
    countLast = h.firstBlock ? lastCount : 0;
    return true;
}

void Txn::rememberCount()
{
    if (h.keyFields > 0 || countInode < 0)
        return;
    // The last block as this write leaves it; where it did not read it, unchanged.
    const auto it = blocks.find(h.lastBlock);
    const int lastCount = h.lastBlock == 0 ? 0 : (it != blocks.end() ? count(it->second, rs()) : -1);
    const bool sameLast = headerRead.size() >= 0x12
                          && le16(reinterpret_cast<const uchar *>(headerRead.constData()) + 0x10) == h.lastBlock;
    const int n = lastCount >= 0 ? lastCount : (sameLast ? countLast : -1);
    QMutexLocker locker(&ledgerMutex());
    auto &all = ledgers();
    if (n < 0) {
        all.erase({countDevice, countInode});
        return;
    }
    if (all.size() >= kKeptLedgers && all.find({countDevice, countInode}) == all.end())
        all.clear();
    all[{countDevice, countInode}] = {header, n};
}

} // namespace trovix::data::paradox
