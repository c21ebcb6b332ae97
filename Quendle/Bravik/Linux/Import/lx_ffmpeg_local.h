// FFmpeg for the platform folder, opened at first use: include this in place
// of its headers (see lx_import_local.h).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "Quendle/Bravik/Linux/Import/lx_import_local.h"

// These defines have to come after the FFmpeg headers: placed before them, they would rewrite the
// headers' own declarations. They take no arguments, so a bare name, such as av_free handed over
// as a callback, is replaced as well as a call. An FFmpeg function used without a line here still
// refers to the library directly and needs it at link time.
#define av_channel_layout_copy LXIMPORT(LXIMPORT_FFMPEG, av_channel_layout_copy)
#define av_channel_layout_default LXIMPORT(LXIMPORT_FFMPEG, av_channel_layout_default)
#define av_channel_layout_uninit LXIMPORT(LXIMPORT_FFMPEG, av_channel_layout_uninit)
#define av_find_best_stream LXIMPORT(LXIMPORT_FFMPEG, av_find_best_stream)
#define av_frame_alloc LXIMPORT(LXIMPORT_FFMPEG, av_frame_alloc)
#define av_frame_free LXIMPORT(LXIMPORT_FFMPEG, av_frame_free)
#define av_frame_unref LXIMPORT(LXIMPORT_FFMPEG, av_frame_unref)
#define av_free LXIMPORT(LXIMPORT_FFMPEG, av_free)
#define av_freep LXIMPORT(LXIMPORT_FFMPEG, av_freep)
// The five FFmpeg parts open together under one once flag, so even a first call as small as this
// one needs them all: if one cannot be opened, the program shows a message and exits with status
// 1.
#define av_log_set_level LXIMPORT(LXIMPORT_FFMPEG, av_log_set_level)
#define av_malloc LXIMPORT(LXIMPORT_FFMPEG, av_malloc)
#define av_packet_alloc LXIMPORT(LXIMPORT_FFMPEG, av_packet_alloc)
#define av_packet_free LXIMPORT(LXIMPORT_FFMPEG, av_packet_free)
#define av_packet_move_ref LXIMPORT(LXIMPORT_FFMPEG, av_packet_move_ref)
#define av_packet_unref LXIMPORT(LXIMPORT_FFMPEG, av_packet_unref)
#define av_read_frame LXIMPORT(LXIMPORT_FFMPEG, av_read_frame)
#define av_strdup LXIMPORT(LXIMPORT_FFMPEG, av_strdup)
// Callers use the fields of these structs as the headers lay them out, so the library must match:
// with a header major of N, libavcodec.so.N is the one name tried.
#define avcodec_alloc_context3 LXIMPORT(LXIMPORT_FFMPEG, avcodec_alloc_context3)
#define avcodec_find_decoder LXIMPORT(LXIMPORT_FFMPEG, avcodec_find_decoder)
#define avcodec_free_context LXIMPORT(LXIMPORT_FFMPEG, avcodec_free_context)
#define avcodec_open2 LXIMPORT(LXIMPORT_FFMPEG, avcodec_open2)
#define avcodec_parameters_to_context LXIMPORT(LXIMPORT_FFMPEG, avcodec_parameters_to_context)
#define avcodec_receive_frame LXIMPORT(LXIMPORT_FFMPEG, avcodec_receive_frame)
#define avcodec_send_packet LXIMPORT(LXIMPORT_FFMPEG, avcodec_send_packet)
#define avformat_alloc_context LXIMPORT(LXIMPORT_FFMPEG, avformat_alloc_context)
#define avformat_close_input LXIMPORT(LXIMPORT_FFMPEG, avformat_close_input)
#define avformat_find_stream_info LXIMPORT(LXIMPORT_FFMPEG, avformat_find_stream_info)
#define avformat_open_input LXIMPORT(LXIMPORT_FFMPEG, avformat_open_input)
#define avio_alloc_context LXIMPORT(LXIMPORT_FFMPEG, avio_alloc_context)
#define avio_context_free LXIMPORT(LXIMPORT_FFMPEG, avio_context_free)
#define swr_alloc_set_opts2 LXIMPORT(LXIMPORT_FFMPEG, swr_alloc_set_opts2)
#define swr_convert LXIMPORT(LXIMPORT_FFMPEG, swr_convert)
#define swr_free LXIMPORT(LXIMPORT_FFMPEG, swr_free)
#define swr_get_out_samples LXIMPORT(LXIMPORT_FFMPEG, swr_get_out_samples)
#define swr_init LXIMPORT(LXIMPORT_FFMPEG, swr_init)
// The parts are asked in the order avformat, avcodec, avutil, swscale, swresample and the first
// answer is taken, so a line need not say which part holds its function. A misspelt or absent name
// ends the program when it is looked up, not at startup.
#define sws_freeContext LXIMPORT(LXIMPORT_FFMPEG, sws_freeContext)
#define sws_getCachedContext LXIMPORT(LXIMPORT_FFMPEG, sws_getCachedContext)
#define sws_scale LXIMPORT(LXIMPORT_FFMPEG, sws_scale)
