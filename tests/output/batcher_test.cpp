#include <gtest/gtest.h>

#include <cstring>

#include "output/stream_fixture.h"

using namespace qmtest;

namespace {

void addWords(StreamRun& s, int n) {
  for (int i = 1; i <= n; ++i) s.add('W', "W" + std::to_string(i));
}

std::vector<long> counts(const std::vector<TracedCall>& calls) {
  std::vector<long> c;
  for (const TracedCall& call : calls) c.push_back(call.count);
  return c;
}

}  // namespace

TEST(Batcher, SentenceIsOneCallWithoutItsFullStop) {
  StreamRun s;
  s.add('W', "MOVE", 'V');
  s.add(' ', " ");
  s.add('W', "A");
  EXPECT_TRUE(s.calls().empty());
  s.add('.', ".");
  s.add('.', ".");  // closes nothing
  auto calls = s.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].count, 3);
  EXPECT_EQ(calls[0].first, 'W');
  ASSERT_EQ(calls[0].entries.size(), 3u);
  EXPECT_EQ(calls[0].entries[1].type, " ");
  EXPECT_EQ(calls[0].entries[2].text, "A");
  EXPECT_EQ(s.run->batcher.table.entryCount(), 0u);
  EXPECT_EQ(s.run->batcher.table.entryCursor(), 4u);  // EntryCount + 1
}

TEST(Batcher, LongSentenceGoesInSlicesOfTheLimit) {
  StreamRun s;
  addWords(s, 501);
  auto calls = s.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].count, 500);
  EXPECT_EQ(calls[0].entries[499].text, "W500");
  s.add('.', ".");
  calls = s.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].count, 1);
  EXPECT_EQ(calls[1].entries[0].text, "W501");
}

TEST(Batcher, EndOfInputInsideASentenceGivesThreeCalls) {
  StreamRun s;
  s.add('W', "A");
  s.add(' ', " ");
  s.add('$', "");
  auto calls = s.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(counts(calls), (std::vector<long>{2, 0, 1}));
  EXPECT_EQ(calls[0].first, 'W');
  EXPECT_EQ(calls[1].first, '$');
  EXPECT_EQ(calls[2].first, '$');
  // Entry 1 of the signal keeps what the batch left there, apart from its Type.
  EXPECT_EQ(calls[2].entries[0].text, "A");
  EXPECT_EQ(calls[2].entries[0].size, 1);

  // The scanner's second end-of-input item sets the flag: nothing more reaches the hook.
  s.run->sentence.markInputEnded();
  s.add('$', "");
  s.add('W', "B");
  s.add('.', ".");
  addWords(s, 600);
  EXPECT_EQ(s.run->batcher.state, qm::BatcherState::Finished);
  EXPECT_EQ(s.calls().size(), 3u);
}

TEST(Batcher, EndOfInputAfterAFullStopGivesOneCall) {
  StreamRun s;
  s.add('W', "A");
  s.add('.', ".");
  s.add('$', "");
  auto calls = s.calls();
  EXPECT_EQ(counts(calls), (std::vector<long>{1, 1}));
  EXPECT_EQ(calls[1].first, '$');
}

TEST(Batcher, EndOfInputWithoutAnyBatchSignalsOverSpaces) {
  StreamRun s;
  s.add('$', "");
  EXPECT_EQ(s.trace(), "CALL 1 COUNT 1 FIRST $\n1\t$\t \t \t2105376\t2105376\t2105376\t2105376\t\n");
}

TEST(Batcher, LastItemSubtypeAndLastVerbSkipLayoutItems) {
  StreamRun s;
  s.add('W', "GO", 'V');
  EXPECT_EQ(s.run->sentence.lastItemSubtype(), 'V');
  for (char t : {'X', 'T', ' ', '*'}) s.add(t, "", 'Q');
  EXPECT_EQ(s.run->sentence.lastItemSubtype(), 'V');
  s.add('W', "05", 'L');
  EXPECT_EQ(s.run->sentence.lastItemSubtype(), 'L');
  EXPECT_EQ(std::string(s.run->sentence.lastVerb(), 30), "GO" + std::string(28, ' '));
  s.add('W', "PERFORM-THIS-VERY-LONG-NAME-OF-MORE-THAN-30", 'V');
  EXPECT_EQ(std::string(s.run->sentence.lastVerb(), 30), "PERFORM-THIS-VERY-LONG-NAME-OF");
}

TEST(Batcher, UnknownHookEndsTheRunAtTheFirstDelivery) {
  StreamRun s("nosuch hook");
  s.add('W', "A");
  try {
    s.add('.', ".");
    FAIL() << "the run went on";
  } catch (const qm::RunEnd& end) {
    EXPECT_EQ(end.code, 173);
  }
  EXPECT_EQ(s.out.str(), "\nFailed to find program NOSUCH\nRun time error number: 173\n");
}

namespace {

// Hooks that trace the call and then change the table.
int scribbleHook(qm::Run& run, void* const* params, std::size_t count) {
  qm::hookDumpModule(&run.hookdump, params, count);
  auto* table = static_cast<unsigned char*>(params[0]);
  std::memset(table + qm::kHookHeadSize, 'Z', qm::kHookEntries * qm::kHookEntrySize);
  qm::putBigEndian(table, 999999, 4);  // EntryCount
  return 7;
}
int limitHook(qm::Run& run, void* const* params, std::size_t count, std::uint32_t limit) {
  qm::hookDumpModule(&run.hookdump, params, count);
  qm::putBigEndian(static_cast<unsigned char*>(params[0]) + 4, limit, 4);
  return 0;
}
int limitZeroHook(qm::Run& r, void* const* p, std::size_t n) { return limitHook(r, p, n, 0); }
int limitHugeHook(qm::Run& r, void* const* p, std::size_t n) { return limitHook(r, p, n, 100000); }
int limitTwoHook(qm::Run& r, void* const* p, std::size_t n) { return limitHook(r, p, n, 2); }

void mixedStream(StreamRun& s) {
  s.add('W', "A");
  s.add(' ', " ");
  s.add('W', "B");
  s.add('.', ".");
  addWords(s, 520);
  s.add('.', ".");
  s.add('W', "C");
  s.add('.', ".");
}

}  // namespace

TEST(Batcher, HookThatRewritesTheTableChangesNothing) {
  StreamRun plain;
  mixedStream(plain);
  StreamRun scribbled("SCRIBBLE");
  scribbled.run->modules.define("SCRIBBLE", scribbleHook);
  mixedStream(scribbled);
  EXPECT_EQ(scribbled.trace(), plain.trace());
  EXPECT_EQ(counts(plain.calls()), (std::vector<long>{3, 500, 20, 1}));
  EXPECT_EQ(scribbled.run->returnCode, 7);
  EXPECT_EQ(scribbled.run->batcher.table.entryCursor(), 1000000u);
  EXPECT_EQ(scribbled.run->batcher.table.entryCount(), 0u);
}

TEST(Batcher, BatchLimitSetByTheHook) {
  struct Case {
    const char* name;
    qm::ModuleEntry hook;
    std::vector<long> counts;
  };
  std::vector<long> pairs{3};
  pairs.insert(pairs.end(), 260, 2);
  pairs.push_back(1);
  const Case cases[] = {
      // 0 and anything above the table's 500 entries count as 500.
      {"ZERO", limitZeroHook, {3, 500, 20, 1}},
      {"HUGE", limitHugeHook, {3, 500, 20, 1}},
      {"TWO", limitTwoHook, pairs},
  };
  for (const Case& c : cases) {
    StreamRun s(c.name);
    s.run->modules.define(c.name, c.hook);
    mixedStream(s);
    EXPECT_EQ(counts(s.calls()), c.counts) << c.name;
  }
}

// The formatter hands separators and words to the batcher by paths of their own; the slices,
// the limit and LastItemSubtype must come out as through addOutputItem.
TEST(Batcher, SlicesOfFormattedSentences) {
  auto slices = [](std::vector<long> head, int n, long size, std::vector<long> tail) {
    head.insert(head.end(), n, size);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    const char* name;
    qm::ModuleEntry hook;
    std::uint32_t tableLimit;  // BatchLimit put into the table before the first item
    std::vector<long> counts;
  };
  // 300 words with a space item between them (599 items), then "05" and a space item.
  const Case cases[] = {
      {"HOOKDUMP", nullptr, 500, {500, 99, 2}},
      {"HOOKDUMP", nullptr, 3, slices({}, 199, 3, {2, 2})},
      // The hook's limit counts from the batch after its first call.
      {"TWO", limitTwoHook, 500, slices({500}, 49, 2, {1, 2})},
  };
  for (const Case& c : cases) {
    StreamRun s(c.name);
    if (c.hook) s.run->modules.define(c.name, c.hook);
    s.run->batcher.table.setBatchLimit(c.tableLimit);
    std::string sentence;
    for (int i = 1; i <= 300; ++i) sentence += "W" + std::to_string(i) + (i == 300 ? "." : " ");
    s.formatSentence(sentence);
    s.format('W', "05", 'L');
    s.format(' ', " ");
    EXPECT_EQ(s.run->sentence.lastItemSubtype(), 'L') << c.name;
    s.format('.', ".");
    EXPECT_EQ(counts(s.calls()), c.counts) << c.name << " " << c.tableLimit;
  }
}
