#pragma once

#include <functional>
#include <map>
#include <memory>

// Cancellation of one long task. Lives on the main thread; handlers run once, in the order added, when
// cancel() is first called (or at once when added to a token that is already cancelled).
class CancelToken {
public:
    using HandlerId = int;

    void cancel();
    bool isCancelled() const { return cancelled_; }

    HandlerId onCancel(std::function<void()> handler);
    void removeHandler(HandlerId id);

private:
    bool cancelled_ = false;
    HandlerId nextId_ = 1;
    std::map<HandlerId, std::function<void()>> handlers_;
};

using CancelTokenPtr = std::shared_ptr<CancelToken>;

inline CancelTokenPtr makeCancelToken() {
    return std::make_shared<CancelToken>();
}

// Removes a handler when the scope that added it ends.
class CancelHandlerScope {
public:
    CancelHandlerScope(CancelTokenPtr token, std::function<void()> handler);
    ~CancelHandlerScope();
    CancelHandlerScope(const CancelHandlerScope&) = delete;
    CancelHandlerScope& operator=(const CancelHandlerScope&) = delete;

private:
    CancelTokenPtr token_;
    CancelToken::HandlerId id_ = 0;
};
