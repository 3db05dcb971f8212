#pragma once

#include "common/rtfreader.h"

#include <QString>

namespace trovix::richtext {

// A remark or report body as it lies in its memo field, with what the reader made of it.
//
// The rule for every page that shows one: a record whose text the nurse did not change
// is never rewritten. The stored characters are kept as they were read, and
// textToStore() hands them back unchanged unless the edited document differs from the
// one read, so saving a record for another field's sake leaves the body byte for byte
// as the main program wrote it. Only a changed body is written anew by writeRtf().
//
// A body that is not fullyUnderstood() (a picture, a table, a link, damaged RTF) would
// lose that part if it were written anew: show it as text, and let the nurse change it
// only where the page says so; left alone, it is kept whole by the rule above.
class StoredRichText {
public:
    StoredRichText() = default;
    explicit StoredRichText(QString stored, const CharFormat &plainFormat = {});

    const QString &stored() const { return m_stored; }
    const Document &document() const { return m_reading.document; }
    const ReadResult &reading() const { return m_reading; }
    bool isRtf() const { return m_reading.isRtf; }
    bool fullyUnderstood() const { return m_reading.fullyUnderstood; }
    QString plainText() const { return m_reading.document.plainText(); }

    bool isModified(const Document &edited) const;
    // What the field is to hold after an edit that left `edited`: the stored text
    // itself when nothing changed, otherwise the edited document as RTF.
    QString textToStore(const Document &edited) const;

private:
    QString m_stored;
    ReadResult m_reading;
};

} // namespace trovix::richtext
