#include "common/storedrichtext.h"

#include "common/rtfwriter.h"

namespace trovix::richtext {

StoredRichText::StoredRichText(QString stored, const CharFormat &plainFormat)
    : m_stored(std::move(stored)), m_reading(readRichText(QStringView(m_stored), plainFormat))
{
}

bool StoredRichText::isModified(const Document &edited) const
{
    Document normalized = edited;
    normalized.normalize();
    return !(normalized == m_reading.document);
}

QString StoredRichText::textToStore(const Document &edited) const
{
    return isModified(edited) ? writeRtfText(edited) : m_stored;
}

} // namespace trovix::richtext
