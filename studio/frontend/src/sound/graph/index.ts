// The graph editing operations: plain functions that change a project (a
// draft inside one store edit) and never talk to the back end.
export { dedupeConnections, downstreamOf, wouldLoop } from "./links";
export { addEffect, addSideBlock, addSource } from "./add";
export { pruneModulations, removeBlock, takeOutOfChain } from "./remove";
export { chainNeighbour, insertOnCable, moveInChain } from "./chain";
export { tidyUp } from "./tidy";
export { deleteSelection } from "./deletion";
