// Sounds (WAV and Ogg Vorbis) played on channels through a software mixer.
//
// A channel plays one clip at a time. It is "active" while it holds a clip
// that has neither been stopped nor played to its end (paused or cued clips
// count). Without a sound device everything works the same, silently, and
// channel states still advance with the clock.
#pragma once
#include "platform/types.h"

// loop 1: repeats until stopped. A file that cannot be loaded gives NullObject
// and one line on standard error the first time (ReportUnloadableFile).
TAudioClip AudioClipFromFile(const String& path, int loop);
TAudioChannel CreateAudioChannel();
// Starts the clip from its beginning on the channel, replacing what it played.
// With NullObject as channel it plays on a new channel, which is returned.
TAudioChannel PlayClip(TAudioClip clip, TAudioChannel channel);
// Starts the clip paused on a new channel (given NullObject) or on the given
// channel, replacing what it played; ResumePlayback starts it.
TAudioChannel CueClip(TAudioClip clip, TAudioChannel channel);
void StopPlayback(TAudioChannel channel);
void PausePlayback(TAudioChannel channel);
void ResumePlayback(TAudioChannel channel);
int IsPlaybackActive(TAudioChannel channel);

// The game drops objects it has replaced. Releasing a channel lets a one-shot
// it plays run to its end; a looping or paused clip, which nothing could ever
// end or resume again, is stopped. Releasing a clip keeps its samples alive
// while a channel still plays them.
void ReleaseAudioClip(TAudioClip clip);
void ReleaseAudioChannel(TAudioChannel channel);

// Drops every clip and channel and closes the device (ModuleInit calls it;
// the device is opened on first use).
void AudioModuleInit();

// ---- for tests and tools ----------------------------------------------------
// Mixes `frames` stereo frames at `rate` Hz into `out` (interleaved L R) and
// advances every channel by that much. The device callback calls this too.
void MixAudio(std::int16_t* out, int frames, int rate);

// The open device's rate and the frames of its last buffer (0 without a device).
int AudioOutputRate();
int AudioOutputBufferFrames();
