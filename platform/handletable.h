// SPDX-License-Identifier: MIT
// The table behind every kind of handle the services give out: records by handle under one
// mutex, and the numbering of new handles. Handles count up from `first`; 0, the values below
// `first` and the reserved ones are never given out, nor one still open when the count comes
// round again. A record that a caller uses after the lock is let go (and another thread may
// remove meanwhile) is kept as a shared_ptr.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <typename Handle, typename Record> class HandleTable {
  public:
    explicit HandleTable(Handle first = 1, std::initializer_list<Handle> reserved = {})
        : first_(first), next_(first), reserved_(reserved) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // The table held locked, for a caller whose step takes several calls (or work that must
    // not interleave with other callers').
    class Locked {
      public:
        // A new handle, taken from the count; Put files its record.
        Handle NewHandle() { return t_->NextFree(); }
        Handle Add(Record r) {
            Handle h = NewHandle();
            Put(h, std::move(r));
            return h;
        }
        // Under the caller's own handle, replacing what was there.
        Record& Put(Handle h, Record r) {
            return t_->records_.insert_or_assign(h, std::move(r)).first->second;
        }
        Record* Find(Handle h) {
            auto it = t_->records_.find(h);
            return it == t_->records_.end() ? nullptr : &it->second;
        }
        bool Remove(Handle h) { return t_->records_.erase(h) == 1; }
        std::optional<Record> Take(Handle h) {
            auto it = t_->records_.find(h);
            if (it == t_->records_.end())
                return std::nullopt;
            std::optional<Record> out(std::move(it->second));
            t_->records_.erase(it);
            return out;
        }
        // f(handle, record) for each, in the order of the handles.
        template <typename F> void ForEach(F f) {
            for (auto& [h, r] : t_->records_)
                f(h, r);
        }
        // Removes each record for which remove(handle, record) is true.
        template <typename P> void RemoveIf(P remove) {
            for (auto it = t_->records_.begin(); it != t_->records_.end();)
                it = remove(it->first, it->second) ? t_->records_.erase(it) : std::next(it);
        }
        // Given out at some time (open or closed since), as far as the count tells.
        bool Issued(Handle h) const { return t_->Numbered(h) && (t_->wrapped_ || h < t_->next_); }

      private:
        friend class HandleTable;
        explicit Locked(HandleTable& t) : t_(&t), lock_(t.mutex_) {}
        HandleTable* t_;
        std::unique_lock<std::mutex> lock_;
    };

    Locked Lock() { return Locked(*this); }

    // One step each, under the lock.
    Handle Add(Record r) { return Lock().Add(std::move(r)); }
    bool Remove(Handle h) { return Lock().Remove(h); }
    std::optional<Record> Take(Handle h) { return Lock().Take(h); }
    std::optional<Record> Copy(Handle h) {
        Locked t = Lock();
        Record* r = t.Find(h);
        return r ? std::optional<Record>(*r) : std::nullopt;
    }
    bool Contains(Handle h) { return Lock().Find(h) != nullptr; }

  private:
    bool Numbered(Handle h) const {
        return h != Handle{} && h >= first_ &&
               std::find(reserved_.begin(), reserved_.end(), h) == reserved_.end();
    }
    Handle NextFree() {
        for (;;) {
            Handle h = next_++;
            if (next_ == Handle{}) { // past the largest: round again
                next_ = first_;
                wrapped_ = true;
            }
            if (Numbered(h) && !records_.count(h))
                return h;
        }
    }

    std::mutex mutex_;
    std::map<Handle, Record> records_;
    const Handle first_;
    Handle next_;
    bool wrapped_ = false;
    const std::vector<Handle> reserved_;
};
