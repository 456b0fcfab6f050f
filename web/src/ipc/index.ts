// The backend's commands, records, events and shell calls gathered under one
// name, for files that use several of them. Many files import the one module
// they need directly (for example "../ipc/commands"); both ways are fine.
export { IpcClient, type BackendEvent, type EventHandler } from "./client";
export { convertFileSrc, hasBackend, installClient, invoke, ipcClient, listen } from "./runtime";
export { call, commands, COMMAND_ARGS, type ArgsOf, type CommandName, type ResultOf } from "./commands";
export { queryKeys } from "./query_keys";
export { createQueryClient, queries } from "./queries";
export { INVALIDATIONS, moveCard, movedCard, patchCardInCache, refreshConversation, writeCommand, type CardMove, type WriteScope } from "./writes";
export { newRequestId, startRequest, type RunningRequest } from "./requests";
export { couldNot, notifyCouldNot, notifyOperationFailed, operationFailed, rejectionText, FAILURE_PREFIXES } from "./notices";
export { isFullscreen, onFileDrop, openDialog, saveDialog, setFullscreen, trackFilesHeldOver, type FileDropEvent } from "./shell";
export type * from "./records";
