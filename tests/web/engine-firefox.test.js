// The checks every browser engine must pass (engine_checks.js), in firefox: engines.js says how
// it is driven and what it cannot emulate.
'use strict';

const {defineLooks, definePageChecks} = require('./engine_checks.js');

definePageChecks('firefox');
defineLooks('firefox', ['390x844', '360x640', '320x568']);
