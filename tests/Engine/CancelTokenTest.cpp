/*
 * Checks that cancelling runs the registered handlers once and in order, skips removed ones, and
 * runs a handler at once if it is added after the cancel.
 */
#include "Engine/CancelToken.h"

#include <gtest/gtest.h>

namespace {

TEST(CancelToken, RunsHandlersOnceInOrderAndLateHandlersAtOnce) {
    CancelToken token;
    std::vector<int> calls;
    token.onCancel([&] { calls.push_back(1); });
    const auto removed = token.onCancel([&] { calls.push_back(99); });
    token.onCancel([&] { calls.push_back(2); });
    token.removeHandler(removed);
    EXPECT_FALSE(token.isCancelled());
    token.cancel();
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    token.onCancel([&] { calls.push_back(3); });
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

// Leaving the scope before the cancel must be enough to drop the handler.
TEST(CancelToken, ScopeRemovesItsHandler) {
    auto token = makeCancelToken();
    int calls = 0;
    {
        CancelHandlerScope scope(token, [&] { ++calls; });
    }
    token->cancel();
    EXPECT_EQ(calls, 0);
}

} // namespace
