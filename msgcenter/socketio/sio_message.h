// Typed values carried by socket.io events, acknowledgements and handshakes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sio {

// Base of the value kinds. The flag tells which getter a kind answers with its own value; a caller
// that skips the test of get_flag reads a neutral value instead of failing. Values are passed
// around by ptr, so one value may sit in several lists, arrays and objects at once, and a change
// to it shows in all of them.
class message {
public:
    enum flag {
        flag_integer = 0,
        flag_double = 1,
        flag_string = 2,
        flag_binary = 3,
        flag_array = 4,
        flag_object = 5,
        flag_boolean = 6,
        flag_null = 7,
    };

    using ptr = std::shared_ptr<message>;

    // Defined in the source file, where scratch is a complete type, as the deletion of m_scratch
    // requires.
    virtual ~message();

    flag get_flag() const { return m_flag; }

    // A getter on the wrong kind answers a neutral value. The read-only
    // neutrals are shared and immutable. Each call of a modifiable one hands
    // out an empty container of its own, kept until this value goes: a
    // caller may hold it, and no other caller or thread empties it or sees
    // what is written into it.
    virtual bool get_bool() const { return false; }
    virtual int64_t get_int() const { return 0; }
    // Answered by both numeric kinds, so a number can be read here without testing which one it
    // is. The reverse does not hold: get_int on a double_message gives 0, not the truncated value.
    virtual double get_double() const { return 0.0; }
    virtual const std::string& get_string() const;
    virtual const std::shared_ptr<const std::string>& get_binary() const;
    virtual const std::vector<ptr>& get_vector() const;
    // Overload resolution picks this form on a non-const value even for a plain read. On the wrong
    // kind each such read takes a lock and allocates a container that stays until the value goes;
    // std::as_const selects the shared empty one instead.
    virtual std::vector<ptr>& get_vector();
    virtual const std::map<std::string, ptr>& get_map() const;
    virtual std::map<std::string, ptr>& get_map();

protected:
    explicit message(flag f);

private:
    struct scratch;
    scratch& own_scratch();

    flag m_flag;
    // Null until the first wrong-kind call of a modifiable getter, so ordinary values pay for one
    // pointer only.
    std::unique_ptr<scratch> m_scratch;
};

class null_message final : public message {
public:
    null_message() : message(flag_null) {}
    static message::ptr create() { return std::make_shared<null_message>(); }
};

class bool_message final : public message {
public:
    explicit bool_message(bool v) : message(flag_boolean), m_value(v) {}
    static message::ptr create(bool v) { return std::make_shared<bool_message>(v); }
    bool get_bool() const override { return m_value; }

private:
    bool m_value;
};

class int_message final : public message {
public:
    explicit int_message(int64_t v) : message(flag_integer), m_value(v) {}
    static message::ptr create(int64_t v) { return std::make_shared<int_message>(v); }
    int64_t get_int() const override { return m_value; }
    // Exact up to 2^53 in magnitude; larger integers may be rounded, for instance 9007199254740993
    // to 9007199254740992.
    double get_double() const override { return static_cast<double>(m_value); }

private:
    int64_t m_value;
};

class double_message final : public message {
public:
    explicit double_message(double v) : message(flag_double), m_value(v) {}
    static message::ptr create(double v) { return std::make_shared<double_message>(v); }
    double get_double() const override { return m_value; }

private:
    double m_value;
};

class string_message final : public message {
public:
    explicit string_message(std::string v) : message(flag_string), m_value(std::move(v)) {}
    static message::ptr create(std::string v) { return std::make_shared<string_message>(std::move(v)); }
    const std::string& get_string() const override { return m_value; }

private:
    std::string m_value;
};

class binary_message final : public message {
public:
    // Shares the bytes with the caller instead of copying them. The pointer is kept as given: made
    // from a null pointer, the value answers null, just as get_binary does on a wrong kind.
    explicit binary_message(std::shared_ptr<const std::string> v)
        : message(flag_binary), m_value(std::move(v))
    {
    }
    static message::ptr create(std::shared_ptr<const std::string> v)
    {
        return std::make_shared<binary_message>(std::move(v));
    }
    const std::shared_ptr<const std::string>& get_binary() const override { return m_value; }

private:
    std::shared_ptr<const std::string> m_value;
};

class array_message final : public message {
public:
    array_message() : message(flag_array) {}
    static message::ptr create() { return std::make_shared<array_message>(); }
    const std::vector<message::ptr>& get_vector() const override { return m_value; }
    // The live vector, not a copy: writes show to every holder of this value, and no lock guards
    // them.
    std::vector<message::ptr>& get_vector() override { return m_value; }

private:
    std::vector<message::ptr> m_value;
};

class object_message final : public message {
public:
    object_message() : message(flag_object) {}
    static message::ptr create() { return std::make_shared<object_message>(); }
    const std::map<std::string, message::ptr>& get_map() const override { return m_value; }
    std::map<std::string, message::ptr>& get_map() override { return m_value; }

private:
    // Walking the map gives the keys in sorted order, not in the order they were added.
    std::map<std::string, message::ptr> m_value;
};

// Arguments of an event or an acknowledgement.
class message_list {
public:
    message_list() = default;
    // The one-argument constructors are implicit on purpose of use: emit can be handed a single
    // value or a text directly, and {a, b} with two values makes two arguments.
    message_list(message::ptr m) { m_items.push_back(std::move(m)); }
    message_list(std::initializer_list<message::ptr> items) : m_items(items) {}
    message_list(const std::string& text) { m_items.push_back(string_message::create(text)); }
    // Without this form a literal would need two user-defined conversions, which C++ does not
    // chain implicitly. The text must not be null, since a std::string is built from it.
    message_list(const char* text) { m_items.push_back(string_message::create(text)); }

    void push(message::ptr m) { m_items.push_back(std::move(m)); }
    size_t size() const { return m_items.size(); }
    // Unchecked: i must be below size(). The element may itself be a null pointer, as push stores
    // whatever it gets.
    const message::ptr& operator[](size_t i) const { return m_items[i]; }
    const std::vector<message::ptr>& items() const { return m_items; }

    message::ptr to_array_message() const;
    message::ptr to_array_message(const std::string& event_name) const;

private:
    std::vector<message::ptr> m_items;
};

}  // namespace sio
