#pragma once

#include "data/value.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace trovix::data::paradox {

// A scan builds millions of values: QVariant's own constructors are out of line and
// copy what they are given, which cost more than decoding the field. These build the
// value in the variant's own storage, as its constructor would; every stored type of
// a fixed-size field fits there.
static_assert(sizeof(Value::Private) == sizeof(Value::Private::data) + sizeof(quintptr)
              && Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
              "a variant's type word follows its storage");

template <typename T>
inline Value valueInPlace(T &&x)
{
    using V = std::decay_t<T>;
    static_assert(Value::Private::CanUseInternalSpace<V>, "the type does not fit a variant's own storage");
    Value v;
    Value::Private &d = v.data_ptr();
    new (&d.data.data) V(std::forward<T>(x));
    // The word after the storage holds the type with the flags in its two low bits
    // (not shared, not null): stored whole, as setting the bit fields one by one read
    // the word back and stalled on the store before.
    const quintptr word = quintptr(QMetaType::fromType<V>().iface());
    std::memcpy(reinterpret_cast<char *>(&d) + sizeof d.data, &word, sizeof word);
    return v;
}

// Makes `slot` NULL again. Values of a row are replaced at every step of a cursor;
// the types that need no destructor (numbers, dates, times) and texts are let go
// here without the variant's out-of-line destructor.
inline void clearValue(Value *slot)
{
    Value::Private &d = slot->data_ptr();
    const auto reset = [&d] {
        std::memset(static_cast<void *>(&d.data), 0, sizeof d.data);
        d.is_shared = false;
        d.is_null = true;
        d.packedType = 0;
    };
    if (!d.is_shared) {
        const QtPrivate::QMetaTypeInterface *iface = d.typeInterface();
        if (!iface || !iface->dtor) {
            reset();
            return;
        }
        if (iface == QMetaType::fromType<QString>().iface()) {
            reinterpret_cast<QString *>(&d.data.data)->~QString();
            reset();
            return;
        }
    }
    *slot = Value();
}

} // namespace trovix::data::paradox
