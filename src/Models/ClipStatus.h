/*
 * The states of a clip's conversion; a new ClipItem starts as ready.
 */
#pragma once

enum class ClipStatus { ready, converting, done, failed };
