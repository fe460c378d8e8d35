/*
 * Reads and writes typed settings through UserDefaults. A read that has the defaults first asks
 * PendingWrites for a value the user set that is not stored yet. Otherwise it reads a StoredValue,
 * either fetched by name or passed in from a batch read. Failing that, it falls back to the key's
 * default.
 */
#include "SettingsKeys.h"

#include "PendingWrites.h"
#include "StoredValue.h"
#include "UserDefaults.h"

namespace {

// A value the user set that is not stored yet reads in place of the stored one.
std::optional<QVariant> unsaved(const UserDefaults &defaults, QLatin1StringView name)
{
    return PendingWrites::unsavedValue(defaults, name);
}

} // namespace

QString TextSettingKey::read(const UserDefaults &defaults) const
{
    // An unsaved value that is not a string, say an integer 5, reads as the default rather than as
    // "5".
    if (const std::optional<QVariant> value = unsaved(defaults, name))
        return value->typeId() == QMetaType::QString ? value->toString() : QString(defaultValue);
    return read(defaults.valueForKey(name));
}

QString TextSettingKey::read(const UserDefaults &defaults, const StoredValue &stored) const
{
    if (const std::optional<QVariant> value = unsaved(defaults, name))
        return value->typeId() == QMetaType::QString ? value->toString() : QString(defaultValue);
    return read(stored);
}

QString TextSettingKey::read(const StoredValue &stored) const
{
    return stored.text().value_or(defaultValue);
}

bool TextSettingKey::write(UserDefaults &defaults, const QString &value) const
{
    return defaults.setString(name, value);
}

bool BoolSettingKey::read(const UserDefaults &defaults) const
{
    // Any unsaved value converts through QVariant::toBool, so here no type falls back to the
    // default.
    if (const std::optional<QVariant> value = unsaved(defaults, name))
        return value->toBool();
    return read(defaults.valueForKey(name));
}

bool BoolSettingKey::read(const UserDefaults &defaults, const StoredValue &stored) const
{
    if (const std::optional<QVariant> value = unsaved(defaults, name))
        return value->toBool();
    return read(stored);
}

bool BoolSettingKey::read(const StoredValue &stored) const
{
    // What is not stored, or could not be read, reads as the default.
    return stored.hasValue() ? stored.toBool() : defaultValue;
}

bool BoolSettingKey::write(UserDefaults &defaults, bool value) const
{
    return defaults.setBool(name, value);
}
