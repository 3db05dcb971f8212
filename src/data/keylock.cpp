#include "data/keylock.h"

#include "data/paradox/pxtable.h"

namespace trovix::data {

qint64 KeyLock::idOf(const QString &name)
{
    // FNV-1a over the UTF-8 bytes: qHash may be seeded per process, and every process
    // must arrive at the same id for the same name.
    quint64 h = 0xcbf29ce484222325ULL;
    for (const char c : name.toUtf8()) {
        h ^= quint8(c);
        h *= 0x100000001b3ULL;
    }
    // Rows lock ids below 2^48 (their place or a 48-bit hash of their key), number
    // ranges 0xA7 << 48; names take 0xA8 << 48.
    return (qint64(0xA8) << 48) | qint64(h & 0x0000FFFFFFFFFFFFULL);
}

KeyLock::KeyLock(PxTable &table, const QString &name, int waitMs) : m_table(&table), m_id(idOf(name))
{
    if (!table.isOpen()) {
        m_error = QStringLiteral("the table is not open");
        return;
    }
    m_held = table.file().lockRecord(m_id, &m_error, waitMs);
}

KeyLock::~KeyLock()
{
    release();
}

void KeyLock::release()
{
    if (m_held && m_table->isOpen())
        m_table->file().unlockRecord(m_id);
    m_held = false;
}

} // namespace trovix::data
