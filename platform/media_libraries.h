#pragma once
// The movie and music libraries, opened at the first movie or song: linked in, their load would
// cost every start of the program, most of which never play either. Each table holds the
// functions the media code calls; none when a library or one of its functions is missing.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <fluidsynth.h>

namespace platform::detail {

#define QX_FFMPEG_FUNCTIONS(X) \
    X(av_channel_layout_check) X(av_channel_layout_copy) X(av_channel_layout_default) \
    X(av_channel_layout_uninit) X(av_compare_ts) X(av_dict_free) X(av_dict_set) X(av_find_best_stream) \
    X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_unref) \
    X(av_interleaved_write_frame) X(av_log_set_level) X(av_packet_alloc) X(av_packet_free) \
    X(av_packet_rescale_ts) X(av_packet_unref) X(av_read_frame) X(av_rescale_q) X(av_write_trailer) \
    X(avcodec_alloc_context3) X(avcodec_find_decoder) X(avcodec_find_encoder) X(avcodec_free_context) \
    X(avcodec_open2) X(avcodec_parameters_from_context) X(avcodec_parameters_to_context) \
    X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame) X(avcodec_send_packet) \
    X(avformat_alloc_output_context2) X(avformat_close_input) X(avformat_find_stream_info) \
    X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input) X(avformat_write_header) \
    X(avio_closep) X(avio_open) X(sws_freeContext) X(sws_getCachedContext) X(sws_getContext) X(sws_scale) \
    X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)

#define QX_FLUIDSYNTH_FUNCTIONS(X) \
    X(delete_fluid_player) X(delete_fluid_settings) X(delete_fluid_synth) X(fluid_player_add_mem) \
    X(fluid_player_get_current_tick) X(fluid_player_get_status) X(fluid_player_get_total_ticks) \
    X(fluid_player_play) X(fluid_player_stop) X(fluid_set_log_function) X(fluid_settings_setnum) \
    X(fluid_settings_setstr) X(fluid_synth_sfload) X(fluid_synth_system_reset) X(fluid_synth_write_s16) \
    X(new_fluid_player) X(new_fluid_settings) X(new_fluid_synth)

#define QX_MEDIA_FUNCTION(name) decltype(&::name) name = nullptr;
struct Ffmpeg {
    QX_FFMPEG_FUNCTIONS(QX_MEDIA_FUNCTION)
};
struct FluidSynth {
    QX_FLUIDSYNTH_FUNCTIONS(QX_MEDIA_FUNCTION)
};
#undef QX_MEDIA_FUNCTION

// Opened on the first call, from any thread; later calls answer the same.
const Ffmpeg* ffmpeg();
const FluidSynth* fluidSynth();

} // namespace platform::detail
