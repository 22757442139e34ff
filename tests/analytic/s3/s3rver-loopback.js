'use strict';
// Runs s3rver on a free loopback port, storing under the given directory with
// the given buckets, and prints the port on a line of its own once it listens.
//   node s3rver-loopback.js <directory> <bucket>...
const S3rver = require('s3rver');

const [directory, ...buckets] = process.argv.slice(2);
new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  configureBuckets: buckets.map((name) => ({ name })),
})
  .run()
  .then(({ port }) => console.log(port))
  .catch((error) => {
    console.error(error);
    process.exit(1);
  });
