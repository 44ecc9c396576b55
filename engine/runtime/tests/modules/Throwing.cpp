// Behaviours that fail by throwing, in each place the SDK must catch it.

#include <orvane/Script.hpp>

#include <stdexcept>

using namespace orvane::script;

class ThrowsInUpdate : public Behaviour {
public:
    void update(float) override { throw std::runtime_error("the update went wrong"); }
};
ORVANE_BEHAVIOUR(ThrowsInUpdate);

class ThrowsInStart : public Behaviour {
public:
    // An int is not a std::exception and carries no message, so a handler for std::exception alone
    // would miss it.
    void start() override { throw 42; }
};
ORVANE_BEHAVIOUR(ThrowsInStart);

class ThrowsInConstructor : public Behaviour {
public:
    // Throws before an instance exists, so no destructor of this class will run.
    ThrowsInConstructor() { throw std::logic_error("cannot be made"); }
};
ORVANE_BEHAVIOUR(ThrowsInConstructor);

class ThrowsInTimer : public Behaviour {
public:
    void start() override
    {
        // start itself succeeds; the exception leaves from the timer's callback.
        after(0.0f, [] { throw std::runtime_error("the timer went wrong"); });
    }
};
ORVANE_BEHAVIOUR(ThrowsInTimer);
