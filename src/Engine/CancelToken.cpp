/*
 * Runs the handlers of a cancelled task once, in the order of their rising ids.
 */
#include "Engine/CancelToken.h"

void CancelToken::cancel() {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    // Moved out first, so a handler that removes itself or another does not change the map being
    // walked.
    auto handlers = std::move(handlers_);
    handlers_.clear();
    for (auto& [id, handler] : handlers) {
        handler();
    }
}

CancelToken::HandlerId CancelToken::onCancel(std::function<void()> handler) {
    if (cancelled_) {
        handler();
        // Ids start at 1, so removing 0 later does nothing.
        return 0;
    }
    const HandlerId id = nextId_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void CancelToken::removeHandler(HandlerId id) {
    handlers_.erase(id);
}

CancelHandlerScope::CancelHandlerScope(CancelTokenPtr token, std::function<void()> handler)
    : token_(std::move(token)) {
    if (token_) {
        id_ = token_->onCancel(std::move(handler));
    }
}

CancelHandlerScope::~CancelHandlerScope() {
    if (token_) {
        token_->removeHandler(id_);
    }
}
