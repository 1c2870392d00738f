/*
 * Supplies what a value answers when it is asked for a kind it does not hold, and turns a list of
 * arguments into an array value. The read-only fallbacks are function-local constants that all
 * values share. The modifiable ones hand out a fresh container from the value's own scratch, which
 * is created on first use under one lock. The array conversions copy pointers, so the list and the
 * new array share their elements.
 */
#include "sio_message.h"

#include <forward_list>
#include <mutex>

namespace sio {

struct message::scratch {
    // A forward_list does not move its elements, so a reference handed out earlier stays valid
    // when a later call puts another container in front.
    std::forward_list<std::vector<ptr>> vectors;
    std::forward_list<std::map<std::string, ptr>> maps;
};

namespace {
// Guards the creation of every value's scratch and its lists; wrong-kind
// calls are rare, so one lock serves all values.
std::mutex g_scratch_mutex;
}  // namespace

message::message(flag f) : m_flag(f) {}

message::~message() = default;

message::scratch& message::own_scratch()
{
    // Called with g_scratch_mutex held.
    if (!m_scratch) m_scratch = std::make_unique<scratch>();
    return *m_scratch;
}

const std::string& message::get_string() const
{
    static const std::string empty;
    return empty;
}

const std::shared_ptr<const std::string>& message::get_binary() const
{
    static const std::shared_ptr<const std::string> empty;
    return empty;
}

const std::vector<message::ptr>& message::get_vector() const
{
    static const std::vector<ptr> empty;
    return empty;
}

std::vector<message::ptr>& message::get_vector()
{
    std::lock_guard<std::mutex> lock(g_scratch_mutex);
    return own_scratch().vectors.emplace_front();
}

const std::map<std::string, message::ptr>& message::get_map() const
{
    static const std::map<std::string, ptr> empty;
    return empty;
}

std::map<std::string, message::ptr>& message::get_map()
{
    std::lock_guard<std::mutex> lock(g_scratch_mutex);
    return own_scratch().maps.emplace_front();
}

message::ptr message_list::to_array_message() const
{
    auto array = array_message::create();
    array->get_vector() = m_items;
    return array;
}

message::ptr message_list::to_array_message(const std::string& event_name) const
{
    // The name takes index 0 and the arguments follow: "two" with one argument 2 gives ["two",2].
    auto array = array_message::create();
    auto& v = array->get_vector();
    v.reserve(m_items.size() + 1);
    v.push_back(string_message::create(event_name));
    v.insert(v.end(), m_items.begin(), m_items.end());
    return array;
}

}  // namespace sio
