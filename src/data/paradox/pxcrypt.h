#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace trovix::data::paradox {

// Paradox table encryption. The key is the 32-bit value of the table header (0x25 for
// version 3 tables, 0x5C from version 4 on); zero means not encrypted. Data is
// processed in 256-byte chunks; sizes passed here must be multiples of 256.

// One .DB data block; blocks are numbered from 1 after the header.
void decryptDbBlock(uchar *data, int size, quint32 key, quint32 blockNumber);
void encryptDbBlock(uchar *data, int size, quint32 key, quint32 blockNumber);

// Any run of .MB bytes that starts on a 256-byte boundary of the file (every chunk
// of the .MB file uses the same parameters).
void decryptMbBytes(uchar *data, int size, quint32 key);
void encryptMbBytes(uchar *data, int size, quint32 key);

// The key a table created with this password carries in its header.
quint32 passwordKey(const QByteArray &password);

} // namespace trovix::data::paradox
