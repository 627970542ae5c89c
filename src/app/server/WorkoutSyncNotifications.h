#pragma once
// What the workout sync tells the screens, all on the main thread.

// Posted after each successful upload, once the workout is saved with its service id. Object:
// the workout's store object (RizareWorkoutEntity::object().get()); user info {"userObject":
// that store object}.
inline constexpr char WorkoutUploadDidFinishNotification[] = "WorkoutUploadDidFinishNotification";
// Posted without object after each downloaded page was stored.
inline constexpr char WorkoutSyncDidProgressNotification[] = "WorkoutSyncDidProgressNotification";
// Posted without object when a download ends, after success or failure.
inline constexpr char WorkoutSyncDidFinishNotification[] = "WorkoutSyncDidFinishNotification";
