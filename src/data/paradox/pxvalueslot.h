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

inline void clearValue(Value *slot);

namespace detail {
inline quintptr typeWord(const Value *slot)
{
    quintptr word;
    std::memcpy(&word, reinterpret_cast<const char *>(&slot->data_ptr()) + sizeof slot->data_ptr().data, sizeof word);
    return word;
}
// The word of a NULL value: no type, the null flag (bit 1) set.
constexpr quintptr kNullWord = 2;
} // namespace detail

// Puts `x` in `slot` in place of what it held. A row decoded record after record holds
// the same type in a slot each time: then only that type's own destructor runs (none
// for numbers, dates and times), without looking up the type's.
template <typename T>
inline void replaceInPlace(Value *slot, T &&x)
{
    using V = std::decay_t<T>;
    static_assert(Value::Private::CanUseInternalSpace<V>, "the type does not fit a variant's own storage");
    Value::Private &d = slot->data_ptr();
    const quintptr word = quintptr(QMetaType::fromType<V>().iface());
    if (detail::typeWord(slot) == word) {
        if constexpr (!std::is_trivially_destructible_v<V>)
            reinterpret_cast<V *>(&d.data.data)->~V();
    } else {
        clearValue(slot);
    }
    new (&d.data.data) V(std::forward<T>(x));
    std::memcpy(reinterpret_cast<char *>(&d) + sizeof d.data, &word, sizeof word);
}

// Makes `slot` NULL, at no cost where it is NULL already.
inline void replaceWithNull(Value *slot)
{
    if (detail::typeWord(slot) != detail::kNullWord)
        clearValue(slot);
}

// Makes `slot` NULL again. Values of a row are replaced at every step of a cursor;
// the types that need no destructor (numbers, dates, times) and texts are let go
// here without the variant's out-of-line destructor.
inline void clearValue(Value *slot)
{
    Value::Private &d = slot->data_ptr();
    const auto reset = [&d] {
        std::memset(static_cast<void *>(&d.data), 0, sizeof d.data);
        std::memcpy(reinterpret_cast<char *>(&d) + sizeof d.data, &detail::kNullWord, sizeof detail::kNullWord);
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
