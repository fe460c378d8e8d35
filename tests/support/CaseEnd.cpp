#include "CaseEnd.h"

#include <QList>

#include <utility>

namespace {

QList<std::function<void()>> &pending()
{
    static QList<std::function<void()>> work;
    return work;
}

} // namespace

void CaseEnd::atEnd(std::function<void()> work)
{
    pending().append(std::move(work));
}

void CaseEnd::Listener::OnTestEnd(const ::testing::TestInfo &)
{
    // The latest first, as the objects were made; work added meanwhile runs too.
    while (!pending().isEmpty())
        pending().takeLast()();
}
