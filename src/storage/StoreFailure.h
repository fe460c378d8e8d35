#pragma once

#include <QString>

// Why a call of the settings store failed, and whether it failed because the
// file (or the store, in another thread of this program) was busy: a busy
// failure may pass by waiting, another (a full disk, a damaged file) does not.
struct StoreFailure
{
    QString reason;
    bool busy = false;
};
