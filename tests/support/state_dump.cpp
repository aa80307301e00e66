// The Game state as text, one "name value..." line per variable, so a test
// can compare whole runs and a person can read where a run ended.
#include "tests/support/replay.h"

#include <cstdio>
#include <sstream>

namespace {

// Collects the dump in one string stream. Each call adds one line to out_, so the order of the
// calls is the order of the lines. Tests that compare whole dumps depend on that order.
class Dump {
public:
  std::string Text() const { return out_.str(); }

  // A float argument picks the float overload, not this one. Bools and smaller integers are
  // promoted to int and print as plain numbers.
  void Value(const char* name, int v) { out_ << name << ' ' << v << '\n'; }
  void Value(const char* name, float v) { out_ << name << ' ' << Float(v) << '\n'; }
  void Value(const char* name, const String& v) { out_ << name << ' ' << Quoted(v) << '\n'; }

  // Writes one line for a fixed-size array: the name, then each entry after a single space. An
  // empty array gives the name alone.
  template <typename T, std::size_t N>
  void Table(const char* name, const std::array<T, N>& values) {
    out_ << name;
    for (const T& v : values) out_ << ' ' << Item(v);
    out_ << '\n';
  }

private:
  static std::string Item(int v) { return std::to_string(v); }
  static std::string Item(float v) { return Float(v); }
  static std::string Item(const String& v) { return Quoted(v); }
  // The three channels are joined by commas with no spaces. Each colour therefore stays one
  // space-separated field, e.g. "255,128,0".
  static std::string Item(const Rgb& v) {
    return std::to_string(v.r) + ',' + std::to_string(v.g) + ',' + std::to_string(v.b);
  }
  // The float is widened to double for the variadic call. Nine significant digits are enough to
  // read the same float back, e.g. 0.1f prints as 0.100000001.
  static std::string Float(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    return buffer;
  }
  // Bytes 32..126 are copied as they are, except '"' and '\'. Every other byte, including those
  // two, becomes \x followed by two upper-case hex digits. For example, A"B becomes "A\x22B" and a
  // newline becomes \x0A. The result can therefore never contain a raw quote, and each value stays
  // on one line.
  static std::string Quoted(const String& v) {
    std::string q = "\"";
    for (const char ch : v) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 32 && c <= 126 && c != '"' && c != '\\') {
        q += ch;
      } else {
        // Eight bytes hold the four characters of "\xHH" and the terminating zero.
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        q += hex;
      }
    }
    return q + '"';
  }
  std::ostringstream out_;
};

void DumpShip(Dump& d, const ShipState& s) {
  d.Value("ship.speedX", s.speedX);
  d.Value("ship.speedY", s.speedY);
  d.Value("ship.liftSpeed", s.liftSpeed);
  d.Value("ship.worldY", s.worldY);
  d.Table("ship.gearDown", s.gearDown);
  d.Value("ship.turnFrame", s.turnFrame);
  d.Value("ship.turning", s.turning);
  d.Value("ship.landed", s.landed);
  d.Value("ship.shipScale", s.shipScale);
  d.Value("ship.turbo", s.turbo);
  d.Value("ship.health", s.health);
  d.Value("ship.invulnerable", s.invulnerable);
  d.Value("ship.hitSecond", s.hitSecond);
  d.Value("ship.exploding", s.exploding);
  d.Value("ship.shipTestX", s.shipTestX);
  d.Value("ship.shipTestY", s.shipTestY);
}

void DumpLayers(Dump& d, const LayerState& l) {
  d.Table("layers.terrainTileX", l.terrainTileX);
  d.Table("layers.backgroundTileX", l.backgroundTileX);
  d.Table("layers.foregroundTileX", l.foregroundTileX);
  d.Value("layers.terrainY", l.terrainY);
  d.Value("layers.scrollShift", l.scrollShift);
  d.Value("layers.safeWorldY", l.safeWorldY);
}

void DumpJob(Dump& d, const JobState& j) {
  d.Value("job.repairBudget", j.repairBudget);
  d.Value("job.jobTime", j.jobTime);
  d.Value("job.jobClock", j.jobClock);
  d.Value("job.jobSeconds", j.jobSeconds);
  d.Value("job.radioPlayed", j.radioPlayed);
  d.Value("job.lightPulseAngle", j.lightPulseAngle);
  d.Value("job.lightPulse", j.lightPulse);
  d.Value("job.baseX", j.baseX);
  d.Value("job.baseY", j.baseY);
  d.Value("job.lightOffset", j.lightOffset);
  d.Table("job.platformX", j.platformX);
  d.Table("job.platformY", j.platformY);
}

void DumpFlyers(Dump& d, const FlyerState& f) {
  d.Table("flyers.flyerX", f.flyerX);
  d.Table("flyers.flyerY", f.flyerY);
  d.Table("flyers.flyerSpeed", f.flyerSpeed);
  d.Table("flyers.flyerPictureIndex", f.flyerPictureIndex);
  d.Table("flyers.cloudX", f.cloudX);
  d.Table("flyers.cloudY", f.cloudY);
  d.Value("flyers.bonusKind", f.bonusKind);
  d.Value("flyers.bonusX", f.bonusX);
  d.Value("flyers.bonusY", f.bonusY);
}

void DumpEffects(Dump& d, const EffectsState& e) {
  d.Value("effects.explosionTimer", e.explosionTimer);
  d.Value("effects.flareTint", e.flareTint);
  // The particle tables are large; their first entries show whether they moved.
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    const DriftParticle& g = e.gearBeam[i];
    const BurstParticle& x = e.explosion[i];
    // The temporary name string lives until the end of the full expression, so c_str() stays valid
    // for the call.
    d.Value(("effects.gearBeam" + n + ".y").c_str(), g.y);
    d.Value(("effects.damageSmoke" + n + ".y").c_str(), e.damageSmoke[i].y);
    d.Value(("effects.explosion" + n + ".distance").c_str(), x.distance);
    d.Value(("effects.flares" + n + ".distance").c_str(), e.flares[i].distance);
  }
}

void DumpLevels(Dump& d, const LevelTable& t) {
  d.Table("levels.jobFrom", t.jobFrom);
  d.Table("levels.jobTo", t.jobTo);
  d.Table("levels.deliveriesNeeded", t.deliveriesNeeded);
  d.Table("levels.rainOn", t.rainOn);
  d.Table("levels.fogOn", t.fogOn);
  d.Table("levels.snowOn", t.snowOn);
  d.Table("levels.stormOn", t.stormOn);
  d.Table("levels.overlayAlpha", t.overlayAlpha);
  d.Table("levels.wind", t.wind);
  d.Table("levels.flyerBaseY", t.flyerBaseY);
  d.Table("levels.flyerCount", t.flyerCount);
  d.Table("levels.backgroundTint", t.backgroundTint);
  d.Table("levels.terrainTint", t.terrainTint);
  d.Table("levels.customerText", t.customerText);
}

void DumpScores(Dump& d, const HighScoreTable& s) {
  // Written as 1 or 0 explicitly, so this line always uses the int overload.
  d.Value("scores.created", s.created ? 1 : 0);
  d.Table("scores.highScore", s.highScore);
  d.Table("scores.highName", s.highName);
  d.Value("scores.playerName", s.playerName);
  d.Value("scores.insertSlot", s.insertSlot);
}

} // namespace

// Top-level fields come first, then one block per part of the state, in a fixed order. Adding a
// line changes every stored dump that is compared as a whole.
std::string DumpGameState(const Game& game) {
  Dump d;
  d.Value("soundEnabled", game.soundEnabled);
  d.Value("score", game.score);
  d.Value("level", game.level);
  d.Value("world", game.world);
  d.Value("deliveriesPerLevel", game.deliveriesPerLevel);
  d.Value("deliveredCount", game.deliveredCount);
  d.Value("portraitIndex", game.portraitIndex);
  DumpShip(d, game.ship);
  DumpLayers(d, game.layers);
  DumpJob(d, game.job);
  DumpFlyers(d, game.flyers);
  DumpEffects(d, game.effects);
  DumpLevels(d, game.levels);
  DumpScores(d, game.scores);
  return d.Text();
}
