/*
 * Forwards every job-end, count and command notification it receives, unchanged, to each listener
 * it holds, one after another in the order they were added (the constructor's list first, then
 * add). It owns none of them: it keeps raw pointers and dereferences each one on every call, so
 * each must be non-null and stay alive while notifications can still arrive.
 */
#pragma once

// Hands the document's job ends to several listeners (the window or the terminal printer, and
// the bid watch), in the order they were added.

#include <vector>

#include "bidding/document_jobs.h"

namespace sorvikan::bidding {

class ListenerFanout : public DocumentJobsListener {
public:
    ListenerFanout() = default;
    ListenerFanout(std::initializer_list<DocumentJobsListener*> listeners)
        : m_listeners(listeners) {}
    // Appending at the back keeps the call order equal to the add order; a listener added twice is
    // called twice for each notification.
    void add(DocumentJobsListener* listener) { m_listeners.push_back(listener); }

    void itemInfoEnded(core::AucItem& item, bool cancelled) override {
        for (auto* l : m_listeners) l->itemInfoEnded(item, cancelled);
    }
    void thumbnailEnded(core::AucItem& item, bool cancelled) override {
        for (auto* l : m_listeners) l->thumbnailEnded(item, cancelled);
    }
    void personInfoEnded(core::Person& person, bool cancelled) override {
        for (auto* l : m_listeners) l->personInfoEnded(person, cancelled);
    }
    void jobCountsChanged(std::size_t running, std::size_t waiting) override {
        for (auto* l : m_listeners) l->jobCountsChanged(running, waiting);
    }
    void frameCommand(int commandId) override {
        for (auto* l : m_listeners) l->frameCommand(commandId);
    }
    void loginEnded(bool cancelled) override {
        for (auto* l : m_listeners) l->loginEnded(cancelled);
    }
    // item is passed on as given, null included; the fanout never looks at it.
    void bidEnded(const std::string& auctionId, core::AucItem* item, bool cancelled) override {
        for (auto* l : m_listeners) l->bidEnded(auctionId, item, cancelled);
    }

private:
    std::vector<DocumentJobsListener*> m_listeners;
};

}  // namespace sorvikan::bidding
