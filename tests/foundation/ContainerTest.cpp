/*
 * Checks which registration a dependency container uses when one service has several, and how it
 * refuses bad ones. A table of registration sequences is played into a fresh container, which is
 * then resolved twice, so both the object and the number of factory calls can be compared. An
 * instance wins over a lazy singleton in either order, a factory registered first makes later
 * singletons ineffective, and a factory registered after a singleton does not displace it. The
 * remaining tests cover error texts, unchanged state after a refusal, and lazy creation when
 * threads race or the factory throws.
 */
#include "foundation/Container.h"
#include "foundation/Locator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ContainerTest {

using namespace Plinthos::DependencyInjection;

struct IService
{
    virtual ~IService() = default;
    virtual int Id() const = 0;
};
struct Service : IService
{
    explicit Service(int id = 0) : id(id) {}
    int Id() const override { return id; }
    int id;
};
// Polymorphic but no IService, so only a look at the object's real type can accept or refuse it.
struct Unrelated
{
    virtual ~Unrelated() = default;
};

// Which registration answers a resolution.
enum class Answer { Null, Factory, InstanceA, InstanceB, LazyA, LazyB };
enum class Op { Factory, InstanceA, InstanceB, LazyA, LazyB };

struct Case
{
    const char* name;
    std::vector<Op> ops;
    Answer answer;
    int lazyACalls; // after two resolutions
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The identifiers differ so that Id() on a resolved object tells which registration made it.
constexpr int FactoryId = 1, InstanceAId = 2, InstanceBId = 3, LazyAId = 4, LazyBId = 5;

class Precedence : public ::testing::TestWithParam<Case>
{
};

TEST_P(Precedence, ResolvesTheRegistrationThatTakesPrecedence)
{
    const Case& c = GetParam();
    Container container;
    int factoryCalls = 0, lazyACalls = 0;
    // Made before the registrations, and not counted: only factories and the first lazy singleton
    // keep counters.
    auto instanceA = std::make_shared<Service>(InstanceAId);
    auto instanceB = std::make_shared<Service>(InstanceBId);
    for (Op op : c.ops) {
        switch (op) {
        case Op::Factory:
            container.Register<IService>([&] { ++factoryCalls; return std::make_shared<Service>(FactoryId); });
            break;
        case Op::InstanceA: container.RegisterSingleton<IService>(instanceA); break;
        case Op::InstanceB: container.RegisterSingleton<IService>(instanceB); break;
        case Op::LazyA:
            container.RegisterLazySingleton<IService>(std::function<std::shared_ptr<IService>()>(
                [&] { ++lazyACalls; return std::make_shared<Service>(LazyAId); }));
            break;
        case Op::LazyB:
            container.RegisterLazySingleton<IService>(std::function<std::shared_ptr<IService>()>(
                [] { return std::make_shared<Service>(LazyBId); }));
            break;
        }
    }
    // Two resolutions tell a shared object from one made anew, and show whether a lazy factory
    // runs a second time.
    std::shared_ptr<IService> first = container.Resolve<IService>();
    std::shared_ptr<IService> second = container.Resolve<IService>();
    // Zero where the lazy registration was replaced or lost to another one: its factory must not
    // run at all then.
    EXPECT_EQ(lazyACalls, c.lazyACalls);
    if (c.answer == Answer::Null) {
        EXPECT_EQ(first, nullptr);
        // The lookup by runtime type must agree with the typed one that nothing is there.
        EXPECT_EQ(container.Resolve(typeid(IService)), nullptr);
        return;
    }
    // ASSERT leaves the test here, so the calls through the pointers below never meet null.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Indexed by the value of Answer, so its order must follow that enum: LazyA has value 4 and
    // finds LazyAId in place 4. The leading 0 stands for Null, which has already returned.
    const int expectedId[] = {0, FactoryId, InstanceAId, InstanceBId, LazyAId, LazyBId};
    EXPECT_EQ(first->Id(), expectedId[static_cast<int>(c.answer)]);
    if (c.answer == Answer::Factory) {
        EXPECT_NE(first, second) << "a factory makes a new object per resolution";
        EXPECT_EQ(factoryCalls, 2);
    } else {
        EXPECT_EQ(first, second);
        EXPECT_EQ(factoryCalls, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Container, Precedence,
    ::testing::Values(
        Case{"NothingRegistered", {}, Answer::Null, 0},
        Case{"FactoryAlone", {Op::Factory}, Answer::Factory, 0},
        Case{"InstanceAlone", {Op::InstanceA}, Answer::InstanceA, 0},
        Case{"LazyAloneCreatedOnce", {Op::LazyA}, Answer::LazyA, 1},
        Case{"SecondInstanceReplacesFirst", {Op::InstanceA, Op::InstanceB}, Answer::InstanceB, 0},
        Case{"SecondLazyReplacesFirst", {Op::LazyA, Op::LazyB}, Answer::LazyB, 0},
        Case{"InstanceAfterFactoryIgnored", {Op::Factory, Op::InstanceA}, Answer::Factory, 0},
        Case{"LazyAfterFactoryIgnored", {Op::Factory, Op::LazyA}, Answer::Factory, 0},
        Case{"FactoryAfterInstanceStillResolvesInstance", {Op::InstanceA, Op::Factory}, Answer::InstanceA, 0},
        Case{"InstanceBeatsLaterLazy", {Op::InstanceA, Op::LazyA}, Answer::InstanceA, 0},
        Case{"InstanceBeatsEarlierLazy", {Op::LazyA, Op::InstanceA}, Answer::InstanceA, 0},
        Case{"LazyBeatsLaterFactory", {Op::LazyA, Op::Factory}, Answer::LazyA, 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Container, RegisterTwiceNamesTheServiceAndKeepsTheFirstFactory)
{
    Container container;
    container.Register<IService>([] { return std::make_shared<Service>(1); });
    // The refusal is caught by hand because the message is checked as well as the type; it carries
    // the namespace-qualified service name.
    try {
        container.Register<IService>([] { return std::make_shared<Service>(2); });
        FAIL() << "no exception";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Service of type ContainerTest::IService is already registered in Register.");
    }
    // The second factory was refused, so the first still answers with 1 and not 2.
    EXPECT_EQ(container.Resolve<IService>()->Id(), 1);
}

TEST(Container, RegisterSingletonRejectsNullAndOtherTypes)
{
    struct Bad
    {
        const char* name;
        std::function<void(Container&)> call;
    };
    // Both calls compile, one with an empty pointer and one with a foreign type, so the refusal
    // has to come at run time.
    const Bad cases[] = {
        {"null", [](Container& c) { c.RegisterSingleton<IService>(std::shared_ptr<Service>()); }},
        {"unrelated", [](Container& c) { c.RegisterSingleton<IService>(std::make_shared<Unrelated>()); }},
    };
    for (const Bad& bad : cases) {
        Container container;
        // A good instance goes in first: if a refused call touched the tables, the Id() of 7 below
        // would be lost.
        container.RegisterSingleton<IService>(std::make_shared<Service>(7));
        try {
            bad.call(container);
            // ADD_FAILURE does not return, unlike FAIL, so the check after the catch and the next
            // case still run.
            ADD_FAILURE() << bad.name << ": no exception";
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.what(), "Instance must be of type ContainerTest::IService.") << bad.name;
            EXPECT_EQ(e.ParamName(), "instance") << bad.name;
        }
        EXPECT_EQ(container.Resolve<IService>()->Id(), 7) << bad.name << ": tables changed";
    }
}

TEST(Container, RegisterSingletonAcceptsAnUntypedObjectThatIsTheService)
{
    Container container;
    std::shared_ptr<Unrelated> wrong = std::make_shared<Unrelated>();
    // Has two unrelated bases; seen as Unrelated, it reaches IService only by a cast across the
    // hierarchy.
    struct Both : Unrelated, Service
    {
        Both() : Service(9) {}
    };
    // The static type now says nothing about the service, so acceptance has to rest on the object
    // itself.
    std::shared_ptr<Unrelated> asOther = std::make_shared<Both>();
    container.RegisterSingleton<IService>(asOther);
    EXPECT_EQ(container.Resolve<IService>()->Id(), 9);
}

TEST(Container, LazyImplementationTypeIsBuiltOnceWithItsDefaultConstructor)
{
    Container container;
    container.RegisterLazySingleton<IService, Service>();
    auto a = container.Resolve<IService>();
    ASSERT_NE(a, nullptr);
    // 0 is the default argument of Service's constructor, which shows that no other value was
    // passed.
    EXPECT_EQ(a->Id(), 0);
    EXPECT_EQ(a, container.Resolve<IService>());
}

TEST(Container, ConcurrentFirstResolutionsShareOneLazyInstance)
{
    Container container;
    std::atomic<int> calls = 0;
    container.RegisterLazySingleton<IService>(std::function<std::shared_ptr<IService>()>([&] {
        ++calls;
        // Holds the first creation open for 20 ms so that the other threads arrive while it is
        // still running; without it they might come after the object exists and prove nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::make_shared<Service>(3);
    }));
    std::vector<std::shared_ptr<IService>> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector sized beforehand, so no lock is needed;
    // the joins come before the elements are read.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = container.Resolve<IService>(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(calls.load(), 1);
    for (const auto& s : seen)
        EXPECT_EQ(s, seen[0]);
}

TEST(Container, LazyFactoryFailureReachesTheResolver)
{
    Container container;
    container.RegisterLazySingleton<IService>(
        std::function<std::shared_ptr<IService>()>([]() -> std::shared_ptr<IService> { throw std::runtime_error("boom"); }));
    // The factory's own exception type comes out of Resolve, neither wrapped nor turned into a
    // null result.
    EXPECT_THROW(container.Resolve<IService>(), std::runtime_error);
}

TEST(Locator, IsOneContainerForTheProcess)
{
    EXPECT_EQ(&Locator::Container(), &Locator::Container());
}

} // namespace ContainerTest
