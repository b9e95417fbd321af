/*
 * Keeps a string in a counted block that copies share, and splits it off when one of them changes.
 * Readers go through str(), which gives a common empty string when there is no block. Changes go
 * through own() or assignText(), which write in place only when the count is 1. Copying raises the
 * count and release() lowers it, deleting the block with its last holder.
 */
#pragma once

// The text of an event: one pointer, null for no text (most events, the notes among them). Copies share the
// bytes (a copied snapshot copies no text); a change makes the text its own first. It reads as a std::string.
// Copies may be made and dropped on one thread while another reads (the count is atomic); a text is changed only
// by the one thread that owns the event.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace tq {

class SharedText
{
  public:
    SharedText() = default;
    SharedText(const std::string& s) { set(std::string(s)); }
    SharedText(std::string&& s) { set(std::move(s)); }
    SharedText(const char* s) { set(std::string(s ? s : "")); }
    SharedText(std::string_view s) { set(std::string(s)); }
    SharedText(const SharedText& o) noexcept : rep_(o.rep_)
    {
        // Relaxed is enough: o already holds a reference, so the block cannot go away during the
        // copy.
        if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& o) noexcept : rep_(std::exchange(o.rep_, nullptr)) {}
    ~SharedText() { release(); }

    SharedText& operator=(const SharedText& o) noexcept
    {
        // Counted before release(), so that self-assignment keeps the block: a count of 1 goes to
        // 2 and back to 1.
        if (o.rep_) o.rep_->refs.fetch_add(1, std::memory_order_relaxed);
        release();
        rep_ = o.rep_;
        return *this;
    }
    SharedText& operator=(SharedText&& o) noexcept
    {
        // Without this check a self-move would release the text and end up null.
        if (this != &o) {
            release();
            rep_ = std::exchange(o.rep_, nullptr);
        }
        return *this;
    }
    SharedText& operator=(const std::string& s) { return assignText(std::string(s)); }
    SharedText& operator=(std::string&& s) { return assignText(std::move(s)); }
    SharedText& operator=(const char* s) { return assignText(std::string(s ? s : "")); }
    SharedText& operator=(std::string_view s) { return assignText(std::string(s)); }

    const std::string& str() const { return rep_ ? rep_->s : emptyString(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }

    // A block may hold an empty string, as after reserve() on no text, so null alone does not
    // decide.
    bool empty() const { return !rep_ || rep_->s.empty(); }
    std::size_t size() const { return str().size(); }
    std::size_t length() const { return str().size(); }
    const char* data() const { return str().data(); }
    const char* c_str() const { return str().c_str(); }
    char operator[](std::size_t i) const { return str()[i]; }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    std::string substr(std::size_t pos = 0, std::size_t n = std::string::npos) const { return str().substr(pos, n); }
    template <typename... A> std::size_t find(A&&... a) const { return str().find(std::forward<A>(a)...); }
    template <typename... A> std::size_t rfind(A&&... a) const { return str().rfind(std::forward<A>(a)...); }
    template <typename... A> int compare(A&&... a) const { return str().compare(std::forward<A>(a)...); }

    // Changes: the text becomes this event's own first.
    template <typename... A> SharedText& assign(A&&... a)
    {
        own().assign(std::forward<A>(a)...);
        return *this;
    }
    template <typename... A> SharedText& append(A&&... a)
    {
        own().append(std::forward<A>(a)...);
        return *this;
    }
    template <typename A> SharedText& operator+=(A&& a)
    {
        own() += std::forward<A>(a);
        return *this;
    }
    void push_back(char c) { own().push_back(c); }
    // Makes a block even for no text, so that a later assign or append within n need not allocate
    // again.
    void reserve(std::size_t n) { own().reserve(n); }
    void resize(std::size_t n, char c = '\0') { own().resize(n, c); }
    void clear() { release(); }

    // Copies sharing a block match at once; otherwise the strings decide, so no block equals an
    // empty one.
    friend bool operator==(const SharedText& a, const SharedText& b) { return a.rep_ == b.rep_ || a.str() == b.str(); }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    friend bool operator<(const SharedText& a, const SharedText& b) { return a.str() < b.str(); }
    friend std::string operator+(const SharedText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
    friend std::string operator+(const SharedText& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, const SharedText& b) { return a + b.str(); }
    friend std::string operator+(const SharedText& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const SharedText& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.str(); }

  private:
    struct Rep
    {
        explicit Rep(std::string&& text) : s(std::move(text)) {}
        std::atomic<std::uint32_t> refs{1};
        std::string s;
    };

    static const std::string& emptyString()
    {
        static const std::string empty;
        return empty;
    }
    // Overwrites rep_ without releasing it, so rep_ must be null here: in a constructor, or after
    // release(). An empty string makes no block.
    void set(std::string&& s)
    {
        if (!s.empty()) rep_ = new Rep(std::move(s));
    }
    SharedText& assignText(std::string&& s)
    {
        // A count of 1 means no other holder reads the block, so it is reused. Acquire pairs with
        // the decrement in release(), so that reads by a holder that has let go come before this
        // write.
        if (rep_ && rep_->refs.load(std::memory_order_acquire) == 1) {
            rep_->s = std::move(s);
            return *this;
        }
        release();
        set(std::move(s));
        return *this;
    }
    // Gives the string to change, in a block held by this object alone. From a block with a count
    // of 3, it copies the text into a new one with count 1 and leaves the old one at 2.
    std::string& own()
    {
        if (!rep_) {
            rep_ = new Rep(std::string());
        } else if (rep_->refs.load(std::memory_order_acquire) != 1) {
            // Copied before release(), which deletes the old block if the other holders have let
            // go since the count was read.
            Rep* copy = new Rep(std::string(rep_->s));
            release();
            rep_ = copy;
        }
        return rep_->s;
    }
    void release() noexcept
    {
        // fetch_sub gives the count before the decrement, so 1 marks the last holder.
        if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep_;
        rep_ = nullptr;
    }

    Rep* rep_ = nullptr;
};

} // namespace tq
