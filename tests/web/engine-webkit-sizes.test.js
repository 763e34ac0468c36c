// The page at phone sizes (engine_checks.js), in webkit: a file of its own, so that it runs
// beside the engine's other checks (engine-webkit.test.js), in a process of its own.
'use strict';

const {defineLooks} = require('./engine_checks.js');

defineLooks('webkit', ['447x844', '447x640']);
