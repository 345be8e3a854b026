/*
 * Supplies the texts for reminders to users who have stayed away. One static table holds title and
 * body templates grouped by level, and a notification built from a level number picks one of that
 * level at random and copies it. The other constructor takes finished texts and does not touch the
 * table. Neither one schedules anything; they only fill in the record.
 */
#include "model/MissNotifications.h"

#include <fmt/format.h>

#include "engine/runtime.h"
#include "model/ClassCollection.h"

// Built during static initialisation, whose order across source files is not fixed. A static
// object in another file must not construct a notification by level, as the table might still be
// empty.
MissNotifGlobalHolder ClassCollection::missNotifGlobalHolder;

// The position of a group is its level, so reordering groups changes which texts a level gets.
// Groups may differ in size, from one template to seven here. No entry names a reward, so each
// keeps the default of 0 coins.
MissNotifGlobalHolder::MissNotifGlobalHolder()
    : missNotifSetupsByLevels{
          {
              {"Just a friendly reminder", "Did you enjoy this app? Let us know"},
              {"Your family is waiting", "For you to hug each and every one you love!"},
              {"How are you doing?",
               "It's important to share your emotions and feelings with people you love"},
              {"Kinwell app is waiting", "Get back and hug your friends! Or make new friends)"},
              {"Important", "You forgot to hug your Friend!"},
          },
          {
              {"We miss you!", "Haven't seen you in the app for a while, get back!"},
              {"Hi!", "Just get back, don't miss out on hugging the people you love!"},
              {"Hey!",
               "Just wanted to remind you that this app is quite useful, it helps you to improve "
               "your relationships with people!"},
              {"Kinwell app is waiting", "Get back and hug your family!"},
              {"pss..", "You forgot to hug your Mother!"},
          },
          {
              {"Get back!", "And get instant gratification for hugging people"},
              {"Woo!",
               "Please, just get back and we'll pretend that we haven't seen you being reluctant"},
              {"They miss you", "The ones you love want you to hug them"},
              {"Make this world better", "Enter the app, set hug tasks, and complete them!"},
          },
          {
              {"Make 10 hugs Today!",
               "It's not that hard, but sure enough it will make your life better"},
              {"The time has come", "For you to hug your friends"},
              {"Hugging people matters",
               "This app was designed to make this world truly a better place"},
              {"It really matters",
               "Do really what you can possibly do to make your family happier!"},
              {"It's been a long time",
               "since last time you logged in, just imagine hugging your parents and making them "
               "happy. It is important!"},
              {"Try to make 20 hugs", "It's that simple, only 20 hugs!"},
              {"We miss you",
               "Get back and set goals that spark fire within you heart, try to share your love "
               "and passion with the world"},
          },
          {
              {"Don't want to bother you",
               "You haven't opened this app for too long, hope you change your mind and get back, "
               "it's important for Us!"},
          },
      } {}

MissNotification::MissNotification(std::string titleTxtIn, std::string bodyTxtIn,
                                   kinwell::engine::DateTime fireTimeIn, int32_t coinsRewardIn)
    : titleTxt(std::move(titleTxtIn)),
      bodyTxt(std::move(bodyTxtIn)),
      fireTime(fireTimeIn),
      coinsReward(coinsRewardIn) {}

MissNotification::MissNotification(int32_t setupIndex, kinwell::engine::DateTime fireTimeIn)
    : fireTime(fireTimeIn) {
  const auto& levels = ClassCollection::missNotifGlobalHolder.missNotifSetupsByLevels;
  // The tests run left to right, so the table is indexed only once the level is known to be in
  // range. For a bad or empty level the object still exists, with its fire time set, empty texts
  // and a reward of 0.
  if (setupIndex < 0 || static_cast<size_t>(setupIndex) >= levels.size() ||
      levels[setupIndex].empty()) {
    kinwell::engine::Log().Warning(
        fmt::format("No miss notification templates for level {}", setupIndex));
    return;
  }
  const auto& setups = levels[setupIndex];
  // The upper bound is itself a possible result, hence the minus 1: seven templates give 0 to 6,
  // and a single one always gives 0. The empty-level test above keeps the bound from becoming -1.
  const int32_t pick =
      kinwell::engine::Runtime::Current().random->Range(0, static_cast<int32_t>(setups.size()) - 1);
  titleTxt = setups[pick].title;
  bodyTxt = setups[pick].text;
  coinsReward = setups[pick].coinsReward;
}
