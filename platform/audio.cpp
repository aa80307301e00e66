// Placeholder until the mixer lands: every call works and plays nothing.
#include "platform/audio.h"

TAudioClip AudioClipFromFile(const String&, int) { return NullObject; }
TAudioChannel CreateAudioChannel() { return NullObject; }
TAudioChannel PlayClip(TAudioClip, TAudioChannel channel) { return channel; }
TAudioChannel CueClip(TAudioClip, TAudioChannel channel) { return channel; }
void StopPlayback(TAudioChannel) {}
void PausePlayback(TAudioChannel) {}
void ResumePlayback(TAudioChannel) {}
int IsPlaybackActive(TAudioChannel) { return 0; }
void ReleaseAudioClip(TAudioClip) {}
void ReleaseAudioChannel(TAudioChannel) {}
void AudioModuleInit() {}
void MixAudio(std::int16_t* out, int frames, int) {
  for (int i = 0; i < frames * 2; ++i) out[i] = 0;
}
