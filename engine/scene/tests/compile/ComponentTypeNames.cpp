// Compiled by the scene tests once per case, with one ORVANE_CASE_* macro defined.
// Component types whose spelled name other types can share must not compile; the
// namespace-scope case proves that the rest of this file does.

#include <orvane/scene/ComponentType.h>

namespace game {
struct Health {
    int points = 0;
};
} // namespace game

template <typename T>
constexpr auto keyOf()
{
    return orvane::componentTypeKey<T>();
}

#if defined(ORVANE_CASE_NAMESPACE_SCOPE)
static_assert(keyOf<game::Health>() != 0);
#elif defined(ORVANE_CASE_BLOCK_SCOPE)
int main()
{
    struct Health {
        int points = 0;
    };
    return keyOf<Health>() != 0;
}
#elif defined(ORVANE_CASE_MEMBER_FUNCTION_SCOPE)
struct Spawner {
    auto key() const
    {
        struct Health {};
        return keyOf<Health>();
    }
};
auto spawnerKey = Spawner{}.key();
#elif defined(ORVANE_CASE_TEMPLATE_OF_BLOCK_SCOPE)
template <typename T>
struct Wrapped {};
int main()
{
    struct Health {};
    return keyOf<Wrapped<Health>>() != 0;
}
#elif defined(ORVANE_CASE_LAMBDA)
auto lambda = [] {};
auto lambdaKey = keyOf<decltype(lambda)>();
#elif defined(ORVANE_CASE_ANONYMOUS_NAMESPACE)
namespace {
struct Health {};
} // namespace
auto anonymousKey = keyOf<Health>();
#else
#error "define one ORVANE_CASE_* macro"
#endif
